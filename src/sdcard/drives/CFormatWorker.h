#pragma once

#include "platform/UniqueFd.h"
#include "platform/disks/RemovableDrive.h"
#include "sdcard/drives/DriveSources.h"
#include "sdcard/drives/FatVolume.h"

#include <QString>

#include <functional>
#include <optional>

namespace sdcard
{

// A full format of a recorder card to FAT32 with 32 KiB clusters and an
// empty label: every byte of the medium zeroed, then a fresh file system.
// The computer is kept from sleeping while it runs. A call blocks its thread
// (the format dialog runs it on a worker thread) and reports percentages
// through `progress` on that thread.
class CFormatWorker
{
public:
    using Progress = std::function<void(int percent)>;

    explicit CFormatWorker(DriveSources sources = {});

    // Formats a drive that FindRemovableDrives offered. Just before anything
    // is written the drive is looked up again: it must still be offered, on
    // removable media, and be the same medium (see platform::SameMedium), so
    // that a card swapped in the meantime is never erased. The file system is
    // unmounted first and mounted again afterwards (MountedRoot).
    bool FormatDrive(const platform::RemovableDrive &chosen, const Progress &progress);

    // Formats an image file that the caller may write, or a block device
    // that FindRemovableDrives offers (as FormatDrive does). Every check
    // (kind, size for FAT32, not mounted or in use, removable) comes before
    // the first byte is written.
    bool FormatPath(const QString &path, const Progress &progress);
    // The checks of FormatPath alone, writing nothing (to ask the user only
    // about a target that would be formatted). False with Error() set.
    bool CheckPath(const QString &path);
    // An image file that holds anything but zeros (a volume, a partition
    // table, data) is refused, saying what it holds, unless forced.
    void SetForce(bool force) { m_force = force; }

    // What went wrong, for a developer; empty after success.
    QString Error() const { return m_error; }
    // Where the formatted card is mounted again; empty when it is not.
    QString MountedRoot() const { return m_mountedRoot; }

private:
    bool Recheck(const platform::RemovableDrive &chosen);
    bool FormatThroughService(const platform::RemovableDrive &drive, const Progress &progress);
    bool FormatOpenedDevice(const platform::RemovableDrive &drive, const Progress &progress);
    bool FormatWithoutService(const platform::RemovableDrive &drive, const Progress &progress);
    // What FormatPath formats at `path`: an empty drive for an image file,
    // the offered drive for a block device; none (after Fail) otherwise.
    std::optional<platform::RemovableDrive> Target(const QString &path);
    // Opens an image file or a device for formatting and checks it fits
    // FAT32 and is not in use; writes nothing.
    bool OpenChecked(const QString &path, platform::UniqueFd &fd, fatvolume::Geometry &geometry);
    // Image file or block device, opened here; the caller has checked that
    // a device may be formatted.
    bool FormatDevice(const QString &path, const Progress &progress);
    bool Fail(const QString &error);

    DriveSources m_sources;
    QString m_error;
    QString m_mountedRoot;
    bool m_force = false;
};

} // namespace sdcard
