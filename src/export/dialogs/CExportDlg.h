#pragma once

#include "export/CExportJob.h"
#include "export/CJoinedExport.h"
#include "export/JoltFinder.h"
#include "platform/CBackgroundJob.h"
#include "skin/dialogs/CSkinDialog.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace controls
{
class CTextProgressCtrl;
}

namespace exporting
{

// The skinned export dialog: the range to hand over in the recording's time
// (proposed around the strongest jolt, or the position), the note when the
// clip must start at an earlier key frame, the video and package options, the
// folder, and the progress of the export with a cancel that leaves nothing.
// The range is shown to the caller as it changes (the main window marks it
// on its position slider while the dialog is open).
//
//   exporting::CExportDlg dialog(QStringLiteral("export.xml"), this);
//   dialog.SetRecording(recording);
//   dialog.SetOutFolder(folder);
//   dialog.SetRangeShown([&](auto from, auto to) { slider->SetHighlight(from, to); });
//   dialog.DoModal(); // 1 exported, 2 closed
class CExportDlg : public skin::CSkinDialog
{
    Q_OBJECT

public:
    struct Recording {
        QString front; // the front file or the one file
        QString rear;  // the rear file of separate files, or empty
        std::int64_t durationMs = 0;
        std::int64_t positionMs = 0;
        std::vector<Jolt> jolts;
        bool mph = false;       // the skin's speed unit, for the video
        QString addressUrl;     // the report's address lookup
        QString tsaUrl;         // the time-stamping authority proposed for a package
        QString reportTemplate; // empty: beside the program
        // The front files of the recordings after this one in its trip: a
        // range past its end runs on into them.
        QStringList following;
    };

    explicit CExportDlg(const QString &layoutName, QWidget *parent = nullptr);
    ~CExportDlg() override;

    void SetRecording(const Recording &recording) { m_recording = recording; }
    void SetOutFolder(const QString &folder) { m_outFolder = folder; }
    QString OutFolder() const { return m_outFolder; }
    using RangeShown = std::function<void(std::int64_t fromMs, std::int64_t toMs)>;
    void SetRangeShown(RangeShown shown) { m_rangeShown = std::move(shown); }
    using FolderPicker = std::function<QString(QWidget *, const QString &title, const QString &start)>;
    void SetFolderPicker(FolderPicker picker) { m_pickFolder = std::move(picker); }
    // Shows the outcome (text, caption, flags); the default is a skinned message box.
    using Notice = std::function<void(const QString &text, const QString &caption, unsigned flags)>;
    void SetNotice(Notice notice) { m_notice = std::move(notice); }

    // The range as the boxes give it; false when they do not hold one.
    bool Range(std::int64_t &fromMs, std::int64_t &toMs) const;
    // What the dialog says under the range: the jolt line and the key-frame note.
    QString MomentText() const;
    QString NoteText() const;
    bool IsExporting() const { return m_job.IsRunning(); }
    const ExportOutcome &Outcome() const { return m_outcome; }
    QString Error() const { return m_error; }
    controls::CTextProgressCtrl *ProgressBar() const { return m_progress; }

    // The buttons' commands.
    void OnStart();
    void OnCancel();
    // The folder of "ex_folder", made when missing; false, told, when it
    // cannot be used.
    bool TakeOutFolder();
    void OnBrowse();

    void reject() override;

protected:
    bool OnInitDialog() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void BindControls();
    void ShowRange(std::int64_t fromMs, std::int64_t toMs);
    void OnRangeEdited();
    void SetStatic(const QString &name, const QString &text);
    QString Text(const char *name) const;
    void SetIdle(bool idle);
    void Finish();

    Recording m_recording;
    QString m_outFolder;
    RangeShown m_rangeShown;
    FolderPicker m_pickFolder;
    Notice m_notice;
    QString m_layoutName;
    controls::CTextProgressCtrl *m_progress = nullptr;
    // The export; what it writes below is the dialog's once it finished.
    platform::CBackgroundJob m_job;
    bool m_ok = false;
    bool m_cancelled = false;
    ExportOutcome m_outcome;
    QString m_error;
};

} // namespace exporting
