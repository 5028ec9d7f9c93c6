#pragma once

#include "platform/disks/RemovableDrive.h"

#include <QList>
#include <QString>

namespace platform
{

// Where the kernel's views live; tests point them at a tree of their own.
struct SysfsPaths {
    QString sys = QStringLiteral("/sys");
    QString mountInfo = QStringLiteral("/proc/self/mountinfo");
    QString dev = QStringLiteral("/dev");
};

// The mounted file systems of block devices whose disk says it is removable
// ("/sys/block/*/removable" is 1), from the mount table, in the order of
// the disks' and partitions' names. Labels and UUIDs come from udev's
// "disk/by-label" and "disk/by-uuid" links where they exist.
QList<RemovableDrive> SysfsRemovableDrives(const SysfsPaths &paths = {});

// One mount point field of a mount table line, with its octal escapes
// ("\040" for a space) decoded.
QString DecodeMountField(const QString &field);

} // namespace platform
