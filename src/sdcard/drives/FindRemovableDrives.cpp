/*
 * Lists removable drives from the storage service or else from sysfs, cut to a fixed maximum; the
 * overload with roots is built on the list.
 */
#include "sdcard/drives/FindRemovableDrives.h"

#include "platform/disks/CUDisks2.h"

namespace sdcard
{

QList<platform::RemovableDrive> FindRemovableDrives(const DriveSources &sources)
{
    std::optional<QList<platform::RemovableDrive>> drives = platform::CUDisks2(sources.bus).RemovableDrives();
    // An empty list is still an answer; only a missing one leads to sysfs.
    if (!drives)
        drives = platform::SysfsRemovableDrives(sources.sysfs);
    if (drives->size() > kMaxRemovableDrives)
        drives->resize(kMaxRemovableDrives);
    return *drives;
}

int FindRemovableDrives(QStringList &roots, const DriveSources &sources)
{
    roots.clear();
    for (const platform::RemovableDrive &drive : FindRemovableDrives(sources))
        roots << drive.root;
    return int(roots.size());
}

} // namespace sdcard
