#pragma once

#include <QString>
#include <QtGlobal>

namespace platform
{

// One mounted file system on removable media, as the drive selection offers
// it. The identity fields tell the same card from another one put into the
// same reader later (see SameMedium).
struct RemovableDrive {
    QString root;       // the mount point, ending in '/'
    QString device;     // the block device file, for example "/dev/sdb1"
    QString label;      // the file system's label; may be empty
    QString uuid;       // the file system's UUID (the FAT volume serial); may be empty
    qint64 size = 0;    // bytes of the block device
    quint64 number = 0; // the device number (major and minor), 0 when unknown
    // UDisks2 object paths; empty when the drive came from sysfs.
    QString blockObject;
    QString driveObject;

    bool FromUDisks() const { return !blockObject.isEmpty(); }
    // "/media/me/CARD/  CARD  31.9 GB": the root, the label when there is
    // one, and the size, so that a card is told from another stick.
    QString DisplayText() const;
};

// Whether `now` is still the medium that `chosen` described: the same device,
// object, size and file system. A card swapped in the meantime differs in
// its volume serial or size.
bool SameMedium(const RemovableDrive &chosen, const RemovableDrive &now);

} // namespace platform
