/*
 * Shows a modal progress bar while a background job formats the card. DoModal resets the bar,
 * starts the job and enters the event loop; the job's progress signal moves the bar and its
 * finished signal closes the dialog. The job's function writes the success flag, error and mounted
 * root straight into the dialog, so they are settled only once the job has finished.
 */
#include "sdcard/dialogs/CFormatDlg.h"

#include "controls/CTextProgressCtrl.h"
#include "sdcard/drives/CFormatWorker.h"
#include "skin/model/CSkin.h"
#include "skin/model/CSkinText.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace sdcard
{

namespace
{

// The bar draws its text and the percentage with nothing between them, and
// a skin text cannot end in a space (values are trimmed): the label gets the
// separating space here unless it already ends in white space.
QString LabelBeforePercentage(const QString &label)
{
    // An empty label stays empty, so the percentage then stands without a leading space.
    if (label.isEmpty() || label.back().isSpace())
        return label;
    return label + QLatin1Char(' ');
}

} // namespace

CFormatDlg::CFormatDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_progress(new controls::CTextProgressCtrl(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 11, 10, 11);
    layout->addWidget(m_progress);
    m_progress->setMinimumSize(281, 28);
    connect(&m_job, &platform::CBackgroundJob::Progressed, this,
            [this](int percent) { m_progress->SetPos(percent); });
    connect(&m_job, &platform::CBackgroundJob::Finished, this, [this] { Finish(); });
}

CFormatDlg::~CFormatDlg() = default;

void CFormatDlg::SetDrive(const platform::RemovableDrive &drive)
{
    m_drive = drive;
    if (!m_drive.root.endsWith(QLatin1Char('/')))
        m_drive.root += QLatin1Char('/');
}

void CFormatDlg::Prepare()
{
    // Both texts are cleared first, so one the skin lacks ends up empty instead of keeping an
    // earlier run's value.
    setWindowTitle(QString());
    m_progress->SetWindowText(QString());
    if (m_skin) {
        if (const skin::CSkinText *title = m_skin->GetText(QStringLiteral("format_dlg_title")))
            setWindowTitle(title->text);
        if (const skin::CSkinText *text = m_skin->GetText(QStringLiteral("formatting_txt")))
            m_progress->SetWindowText(LabelBeforePercentage(text->text));
    }
    m_progress->SetRange(0, 100);
    m_progress->SetPos(0);
    m_progress->SetShowText(true);
}

void CFormatDlg::Start()
{
    m_success = false;
    m_error.clear();
    m_mountedRoot.clear();
    // Drive and sources are captured by value, so a later SetDrive or SetSources does not touch a
    // running format. The worker lives only inside the job, which is why its error and mounted
    // root are copied out here.
    m_job.Start([this, drive = m_drive, sources = m_sources](platform::CBackgroundJob::Control &control) {
        CFormatWorker worker(sources);
        m_success = worker.FormatDrive(drive, [&control](int percent) { control.Progress(percent); });
        m_error = worker.Error();
        m_mountedRoot = worker.MountedRoot();
    });
}

void CFormatDlg::Finish()
{
    // Full at the end, whatever the last report was.
    m_progress->SetPos(100);
    // Calls done directly, since reject does nothing while the job counts as running. The 2 for
    // failure is distinct from QDialog's own Rejected, which is 0.
    done(m_success ? 1 : 2);
}

int CFormatDlg::DoModal()
{
    // The reset must precede the start, or it could wipe out progress already reported.
    Prepare();
    Start();
    return exec();
}

void CFormatDlg::keyPressEvent(QKeyEvent *event)
{
    // These keys are accepted without any action, which keeps them from QDialog, where Escape
    // would reject and Enter could press a default button.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Space:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void CFormatDlg::closeEvent(QCloseEvent *event)
{
    if (m_job.IsRunning())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void CFormatDlg::reject()
{
    // QDialog routes its own ways of cancelling through here, so this check holds even where no
    // close event or key press reaches the overrides above.
    if (!m_job.IsRunning())
        QDialog::reject();
}

} // namespace sdcard
