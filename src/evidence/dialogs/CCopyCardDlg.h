#pragma once

#include "evidence/CCardImport.h"
#include "platform/CBackgroundJob.h"
#include "skin/dialogs/CSkinDialog.h"

#include <QString>

#include <functional>

namespace controls
{
class CTextProgressCtrl;
}

namespace evidence
{

// The skinned "Copy the card" dialog: the card (a mount point or folder) and
// the archive folder, each with a browse button, and the copy's progress
// with a cancel that keeps what is whole. The copy runs on a background job;
// its outcome is shown in a message box at the end.
//
//   evidence::CCopyCardDlg dialog(QStringLiteral("copycard.xml"), this);
//   dialog.SetCard(recordingsFolder);
//   dialog.SetArchive(archiveFolder);
//   dialog.DoModal(); // 1 copied, 2 closed
class CCopyCardDlg : public skin::CSkinDialog
{
    Q_OBJECT

public:
    explicit CCopyCardDlg(const QString &layoutName, QWidget *parent = nullptr);
    ~CCopyCardDlg() override;

    void SetCard(const QString &folder) { m_card = folder; }
    void SetArchive(const QString &folder) { m_archive = folder; }
    QString Card() const { return m_card; }
    QString Archive() const { return m_archive; }
    using FolderPicker = std::function<QString(QWidget *, const QString &title, const QString &start)>;
    void SetFolderPicker(FolderPicker picker) { m_pickFolder = std::move(picker); }
    // Shows the outcome (text, caption, flags); the default is a skinned message box.
    using Notice = std::function<void(const QString &text, const QString &caption, unsigned flags)>;
    void SetNotice(Notice notice) { m_notice = std::move(notice); }

    bool IsCopying() const { return m_job.IsRunning(); }
    const ImportOutcome &Outcome() const { return m_outcome; }
    controls::CTextProgressCtrl *ProgressBar() const { return m_progress; }

    // The buttons' commands.
    void OnStart();
    void OnCancel();
    void OnBrowseCard();
    void OnBrowseArchive();

    void reject() override;

protected:
    bool OnInitDialog() override;
    void closeEvent(QCloseEvent *event) override;

private:
    QString Text(const char *name) const;
    void ShowFolders();
    void SetIdle(bool idle);
    void Finish();

    QString m_layoutName;
    QString m_card, m_archive;
    FolderPicker m_pickFolder;
    Notice m_notice;
    controls::CTextProgressCtrl *m_progress = nullptr;
    // The copy; it writes what follows, the dialog's once it finished.
    platform::CBackgroundJob m_job;
    bool m_ok = false;
    bool m_cancelled = false;
    QString m_error;
    ImportOutcome m_outcome;
};

} // namespace evidence
