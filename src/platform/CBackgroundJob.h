#pragma once

#include <QObject>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

namespace platform
{

// One piece of work run off the owner's thread, the one way the program
// does long work beside a window: the work reports how far it got and looks
// whether it was asked to stop; the owner hears of both by signal, on its
// own thread, and never waits in a loop of its own. The job owns its thread:
// deleting the job asks the work to stop and waits for it to end.
//
// The work's results are written where the work was told to (state of the
// owner's, captured by the work) and belong to the owner from Finished on:
// the thread has ended by then.
class CBackgroundJob : public QObject
{
    Q_OBJECT
public:
    // What the work sees of its job; used on the worker thread.
    class Control
    {
    public:
        // How far the work got, in the work's own unit. Reports come to the
        // owner coalesced: a burst of them costs one delivery, the latest.
        void Progress(int value);
        // Whether the owner asked the work to stop; the work looks often and
        // then ends, leaving nothing half made behind.
        bool Cancelled() const;

    private:
        friend class CBackgroundJob;
        explicit Control(CBackgroundJob &job) : m_job(job) {}
        CBackgroundJob &m_job;
    };
    using Work = std::function<void(Control &)>;

    explicit CBackgroundJob(QObject *parent = nullptr);
    ~CBackgroundJob() override;
    CBackgroundJob(const CBackgroundJob &) = delete;
    CBackgroundJob &operator=(const CBackgroundJob &) = delete;

    // Runs work on a thread of its own at priority; false (and nothing runs)
    // while an earlier work has not finished.
    bool Start(Work work, QThread::Priority priority = QThread::NormalPriority);
    // Asks the running work to stop; it finishes (Finished(true)) once it
    // looked. Nothing when no work runs.
    void Cancel();
    // From Start to just before Finished.
    bool IsRunning() const { return m_thread != nullptr; }

signals:
    // The latest report of the work, on the owner's thread.
    void Progressed(int value);
    // The work returned (its thread has ended); cancelled when Cancel was
    // called while it ran. The job may start again from here on.
    void Finished(bool cancelled);

private:
    void OnThreadEnded();

    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_cancel{false};
    std::atomic<int> m_progress{0};
    std::atomic<bool> m_progressPending{false};
};

} // namespace platform
