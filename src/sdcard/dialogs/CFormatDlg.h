#pragma once

#include "platform/CBackgroundJob.h"
#include "platform/disks/RemovableDrive.h"
#include "sdcard/drives/DriveSources.h"

#include <QDialog>

namespace controls
{
class CTextProgressCtrl;
}
namespace skin
{
class CSkin;
}

namespace sdcard
{

// The plain dialog that shows a card's format: a text progress bar with the
// skin's "formatting_txt" and the percentage, while a worker thread formats
// the drive (CFormatWorker). The user cannot close it while the format runs:
// it has no close button, and Enter, Escape and Space do nothing. It ends
// when the worker reports completion: OK when the format succeeded, Cancel
// otherwise.
//
//   sdcard::CFormatDlg dialog(this);
//   dialog.SetDrive(chosenDrive); // a drive FindRemovableDrives offered
//   dialog.SetSkin(&Skin());
//   const bool formatted = dialog.DoModal() == 1;
class CFormatDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CFormatDlg(QWidget *parent = nullptr);
    ~CFormatDlg() override;

    // The drive to format; its root gets a trailing '/' when it lacks one.
    void SetDrive(const platform::RemovableDrive &drive);
    const platform::RemovableDrive &Drive() const { return m_drive; }
    // Not owned; may be null (no caption, no text before the percentage).
    void SetSkin(const skin::CSkin *skin) { m_skin = skin; }
    // Where the drive is looked up again and sleep is inhibited; tests give
    // a private bus.
    void SetSources(const DriveSources &sources) { m_sources = sources; }

    // Starts the format and runs the dialog until it ends: 1 OK, 2 Cancel.
    int DoModal();

    bool IsFormatting() const { return m_job.IsRunning(); }
    // After the end: what went wrong, for a developer, and where the card is
    // mounted again.
    QString Error() const { return m_error; }
    QString MountedRoot() const { return m_mountedRoot; }
    controls::CTextProgressCtrl *ProgressBar() const { return m_progress; }

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Prepare();
    void Start();
    void Finish();

    platform::RemovableDrive m_drive;
    const skin::CSkin *m_skin = nullptr;
    DriveSources m_sources;
    controls::CTextProgressCtrl *m_progress;
    // The format (it cannot be cancelled: the job waits for it when the
    // dialog goes); it writes what follows, the dialog's once it finished.
    platform::CBackgroundJob m_job;
    bool m_success = false;
    QString m_error;
    QString m_mountedRoot;
};

} // namespace sdcard
