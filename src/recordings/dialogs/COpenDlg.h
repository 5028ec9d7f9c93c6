#pragma once

#include "recordings/CRecordName.h"
#include "recordings/CSortStringArray.h"
#include "skin/dialogs/CSkinDialog.h"

#include <QString>

namespace controls
{
class CSkinListCtrl;
}

namespace recordings
{

// The modal dialog in which the user picks a folder of recordings, sees the
// recordings found below it (all of them, or only event and parking ones)
// and chooses the ones the main window is to list and play. It scans into a
// catalogue of its own and writes the caller's catalogue only on "play" (or
// a double-click on a row):
//
//   recordings::COpenDlg dialog(openLayoutName, m_catalogue, this);
//   dialog.SetCurrentFolder(m_lastFolder);
//   dialog.SetNamePattern(m_namePattern);
//   const int result = dialog.DoModal(); // 1 OK (play), 2 Cancel
//   m_lastFolder = dialog.CurrentFolder(); // whatever the result
//   if (result == skin::kIdOk) ... list m_catalogue and play its first entry
//
// The folder picker comes up as soon as the dialog is shown; it goes through
// BrowseForFolder, so ScopedFolderPickerHook answers it in tests.
class COpenDlg : public skin::CSkinDialog
{
    Q_OBJECT

public:
    // `result` is the caller's catalogue, not owned; it must outlive the
    // dialog.
    COpenDlg(const QString &layoutName, CSortStringArray &result, QWidget *parent = nullptr);
    ~COpenDlg() override;

    // The folder last picked; starts as the one the caller sets.
    void SetCurrentFolder(const QString &folder) { m_currentFolder = folder; }
    QString CurrentFolder() const { return m_currentFolder; }

    // A copy of the caller's recording-name pattern: it tells rear-camera
    // files, kinds and dates.
    void SetNamePattern(const CRecordName &pattern) { m_namePattern = pattern; }

    // What the last scan found, sorted (rows carry indexes into it).
    const CSortStringArray &Found() const { return m_found; }

    static constexpr const char *kPickerTitle = "Select video folder...";

protected:
    bool OnInitDialog() override;

private:
    void OnSelect();
    // Lists the recordings of `folder`, which becomes the current one.
    void ListFolder(const QString &folder);
    void OnClose();
    void OnPlay();
    void OnFile();
    void OnEvent();
    void OnFileItem(int row, int column);

    void SetUpList();
    void ShowFilter(bool eventsOnly);
    void FillList(bool eventsOnly);
    controls::CSkinListCtrl *List() const;

    QString m_layoutName;
    QString m_currentFolder;
    CSortStringArray &m_result; // the caller's; written only on play
    CSortStringArray m_found;
    CRecordName m_namePattern;
};

} // namespace recordings
