#pragma once

#include "platform/UniqueFd.h"

#include <QDBusConnection>
#include <QString>

namespace platform
{

// Keeps the computer from suspending while it lives: a systemd-logind
// "sleep" inhibitor lock in "block" mode, released when the object goes.
// Without logind nothing is held (IsHeld() is false) and nothing else
// changes: the lock is a courtesy to the work it guards, never a condition.
class CSleepInhibitor
{
public:
    CSleepInhibitor(const QString &who, const QString &why,
                    const QDBusConnection &bus = QDBusConnection::systemBus());

    bool IsHeld() const { return m_lock.IsValid(); }
    // Why the lock could not be taken; empty when it is held.
    QString Error() const { return m_error; }

private:
    UniqueFd m_lock;
    QString m_error;
};

} // namespace platform
