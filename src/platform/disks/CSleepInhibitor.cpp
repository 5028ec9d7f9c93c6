/*
 * Asks systemd-logind over D-Bus for a sleep lock and keeps the file descriptor it answers with;
 * the lock lasts as long as that descriptor stays open. All the work happens in the constructor,
 * which blocks until the answer, an error or the five-second timeout.
 */
#include "platform/disks/CSleepInhibitor.h"

#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>

#include <fcntl.h>

namespace platform
{

namespace
{
constexpr int kCallTimeoutMs = 5000;
}

CSleepInhibitor::CSleepInhibitor(const QString &who, const QString &why, const QDBusConnection &bus)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << who << why << QStringLiteral("block");
    const QDBusMessage reply = QDBusConnection(bus).call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        m_error = reply.errorMessage();
        return;
    }
    const auto descriptor = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
    // The descriptor object closes its own copy; the lock lives in ours.
    if (descriptor.isValid())
        m_lock.Reset(::fcntl(descriptor.fileDescriptor(), F_DUPFD_CLOEXEC, 0));
    // Covers both an answer without a usable descriptor and a failed duplication.
    if (!m_lock.IsValid())
        m_error = QStringLiteral("no lock descriptor in the answer");
}

} // namespace platform
