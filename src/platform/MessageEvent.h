#pragma once

#include <QEvent>

#include <cstdint>

namespace platform {

// A numbered message between windows of the system (0x8001-0x8005 from the
// player, 0x28D1/0x28D2 from the sliders ...). The numbers lie in Qt's user
// event range and are used as the event type as they stand; the two
// parameters keep the meaning each message gives them. Send it with
// QCoreApplication::sendEvent (synchronous) or postEvent (queued) as the
// sender's design says.
class MessageEvent : public QEvent {
public:
    MessageEvent(int message, std::intptr_t first, std::intptr_t second)
        : QEvent(static_cast<QEvent::Type>(message)), m_first(first), m_second(second)
    {
    }

    int Message() const { return static_cast<int>(type()); }
    std::intptr_t First() const { return m_first; }
    std::intptr_t Second() const { return m_second; }

private:
    std::intptr_t m_first;
    std::intptr_t m_second;
};

} // namespace platform
