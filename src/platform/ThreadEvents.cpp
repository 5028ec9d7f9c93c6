#include "platform/ThreadEvents.h"

#include <QAbstractEventDispatcher>
#include <QThread>

namespace platform
{

void HandleThreadEventsUntil(const std::function<bool()> &done)
{
    Q_ASSERT(QThread::currentThread()->loopLevel() == 0);
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return; // a thread Qt did not start has no events to wait for
    while (!done())
        dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
    // What came with the last event (its queued signals) is handled too.
    dispatcher->processEvents(QEventLoop::AllEvents);
}

} // namespace platform
