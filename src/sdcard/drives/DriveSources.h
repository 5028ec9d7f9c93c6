#pragma once

#include "platform/disks/SysfsDrives.h"

#include <QDBusConnection>

namespace sdcard
{

// Where drives are looked for: the storage service on `bus` (UDisks2) and,
// when that does not answer, the kernel's views. Sleep is inhibited through
// the login manager on the same bus.
struct DriveSources {
    QDBusConnection bus = QDBusConnection::systemBus();
    platform::SysfsPaths sysfs;
};

} // namespace sdcard
