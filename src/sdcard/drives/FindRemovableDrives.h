#pragma once

#include "platform/disks/RemovableDrive.h"
#include "sdcard/drives/DriveSources.h"

#include <QList>
#include <QStringList>

namespace sdcard
{

// At most this many drives are offered, as many as there were drive letters.
constexpr int kMaxRemovableDrives = 26;

// The mounted file systems on removable media, from the storage service or,
// without it, from sysfs and the mount table; at most kMaxRemovableDrives.
QList<platform::RemovableDrive> FindRemovableDrives(const DriveSources &sources = {});

// The same, as drive roots (mount points ending in '/'); returns the count.
int FindRemovableDrives(QStringList &roots, const DriveSources &sources = {});

} // namespace sdcard
