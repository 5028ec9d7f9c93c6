#include "sdcard/dialogs/CFormatDlg.h"

#include "controls/CTextProgressCtrl.h"
#include "platform/MessageEvent.h"
#include "sdcard/drives/CFormatWorker.h"
#include "skin/model/CSkin.h"
#include "skin/model/CSkinText.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QThread>
#include <QVBoxLayout>

#include <utility>

namespace sdcard
{

namespace
{

// The bar draws its text and the percentage with nothing between them, and
// a skin text cannot end in a space (values are trimmed): the label gets the
// separating space here unless it already ends in white space.
QString LabelBeforePercentage(const QString &label)
{
    if (label.isEmpty() || label.back().isSpace())
        return label;
    return label + QLatin1Char(' ');
}

// The completion message with the worker's findings: the dialog's members
// belong to the UI thread, so the results travel with the message.
class CFormatEndEvent : public platform::MessageEvent
{
public:
    CFormatEndEvent(bool success, QString error, QString mountedRoot)
        : platform::MessageEvent(CFormatDlg::kCompletionMessage, success ? 1 : 0, 0), error(std::move(error)),
          mountedRoot(std::move(mountedRoot))
    {
    }
    const QString error;
    const QString mountedRoot;
};

} // namespace

CFormatDlg::CFormatDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_progress(new controls::CTextProgressCtrl(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 11, 10, 11);
    layout->addWidget(m_progress);
    m_progress->setMinimumSize(281, 28);
}

CFormatDlg::~CFormatDlg()
{
    // The worker posts to this dialog: it must be done before the dialog goes.
    if (m_thread)
        m_thread->wait();
}

void CFormatDlg::SetDrive(const platform::RemovableDrive &drive)
{
    m_drive = drive;
    if (!m_drive.root.endsWith(QLatin1Char('/')))
        m_drive.root += QLatin1Char('/');
}

void CFormatDlg::Prepare()
{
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
    m_error.clear();
    m_mountedRoot.clear();
    const platform::RemovableDrive drive = m_drive;
    const DriveSources sources = m_sources;
    // The worker touches nothing of the dialog: it only posts to it.
    m_thread.reset(QThread::create([this, drive, sources] {
        CFormatWorker worker(sources);
        const bool ok = worker.FormatDrive(drive, [this](int percent) {
            QCoreApplication::postEvent(this, new platform::MessageEvent(kProgressMessage, percent, 0));
        });
        QCoreApplication::postEvent(this, new CFormatEndEvent(ok, worker.Error(), worker.MountedRoot()));
    }));
    m_thread->start(QThread::TimeCriticalPriority);
}

void CFormatDlg::Finish(bool success, const QString &error, const QString &mountedRoot)
{
    m_thread->wait();
    m_thread.reset();
    m_error = error;
    m_mountedRoot = mountedRoot;
    // Full at the end, whatever the last report was.
    m_progress->SetPos(100);
    done(success ? 1 : 2);
}

int CFormatDlg::DoModal()
{
    Prepare();
    Start();
    return exec();
}

bool CFormatDlg::event(QEvent *event)
{
    switch (static_cast<int>(event->type())) {
    case kProgressMessage:
        m_progress->SetPos(int(static_cast<platform::MessageEvent *>(event)->First()));
        return true;
    case kCompletionMessage:
        if (m_thread) {
            const auto *end = dynamic_cast<const CFormatEndEvent *>(event);
            Finish(static_cast<platform::MessageEvent *>(event)->First() != 0, end ? end->error : QString(),
                   end ? end->mountedRoot : QString());
        }
        return true;
    default:
        return QDialog::event(event);
    }
}

void CFormatDlg::keyPressEvent(QKeyEvent *event)
{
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
    if (m_thread)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void CFormatDlg::reject()
{
    if (!m_thread)
        QDialog::reject();
}

} // namespace sdcard
