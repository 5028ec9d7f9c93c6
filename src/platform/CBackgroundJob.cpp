#include "platform/CBackgroundJob.h"

#include <QMetaObject>

namespace platform
{

void CBackgroundJob::Control::Progress(int value)
{
    m_job.m_progress = value;
    if (m_job.m_progressPending.exchange(true))
        return; // a delivery is on its way and will carry this value
    QMetaObject::invokeMethod(
        &m_job,
        [job = &m_job] {
            job->m_progressPending = false;
            emit job->Progressed(job->m_progress.load());
        },
        Qt::QueuedConnection);
}

bool CBackgroundJob::Control::Cancelled() const
{
    return m_job.m_cancel.load();
}

CBackgroundJob::CBackgroundJob(QObject *parent) : QObject(parent) {}

CBackgroundJob::~CBackgroundJob()
{
    if (!m_thread)
        return;
    m_cancel = true;
    m_thread->wait();
}

bool CBackgroundJob::Start(Work work, QThread::Priority priority)
{
    if (m_thread)
        return false;
    m_cancel = false;
    m_progressPending = false;
    m_thread.reset(QThread::create([this, work = std::move(work)] {
        Control control(*this);
        work(control);
    }));
    // QThread::finished comes from the ending thread; queued, the owner
    // takes it on its own thread after every report sent before it.
    connect(m_thread.get(), &QThread::finished, this, &CBackgroundJob::OnThreadEnded, Qt::QueuedConnection);
    m_thread->start(priority);
    return true;
}

void CBackgroundJob::Cancel()
{
    if (m_thread)
        m_cancel = true;
}

void CBackgroundJob::OnThreadEnded()
{
    if (!m_thread)
        return;
    m_thread->wait(); // returns at once: the thread has ended
    m_thread.reset();
    emit Finished(m_cancel.load());
}

} // namespace platform
