#include "sdcard/drives/CFormatWorker.h"

#include "sdcard/drives/ImageContent.h"

#include "platform/UniqueFd.h"
#include "platform/disks/CSleepInhibitor.h"
#include "platform/disks/CUDisks2.h"
#include "sdcard/drives/FatVolume.h"
#include "sdcard/drives/FindRemovableDrives.h"

#include "platform/UserFile.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace sdcard
{

namespace
{

const QString kWho = QStringLiteral("dashplay");
const QString kWhy = QStringLiteral("Formatting a card");

// The erase takes the bulk of the time; the file system and the mount the
// last few percent. 100 is reported once everything has finished.
constexpr int kErasedPercent = 95;
constexpr int kLastWorkingPercent = 99;

// Turns a fraction from 0 to 1 into whole percents between from and to and reports only changes:
// with 0 and 95, 0.5 gives 47, and 0.505 gives 47 again and stays silent. Starting last at -1 lets
// a first 0 through.
std::function<void(double)> Scaled(const CFormatWorker::Progress &progress, int from, int to)
{
    return [progress, from, to, last = -1](double fraction) mutable {
        const int percent = from + int(fraction * (to - from));
        if (progress && percent != last)
            progress(last = percent);
    };
}

bool RunProgram(const QString &program, const QStringList &args, QString &error)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args, QIODevice::ReadOnly);
    // A program that cannot start or takes longer than 60 seconds is reported with Qt's error
    // text; one that exits with a failure is reported with its own output, error stream included
    // because the channels are merged.
    if (!process.waitForStarted() || !process.waitForFinished(60000)) {
        error = QStringLiteral("%1: %2").arg(program, process.errorString());
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error = QString::fromLocal8Bit(process.readAll()).trimmed();
        return false;
    }
    return true;
}

// A partition's first sector, from sysfs; 0 for a whole disk.
qint64 PartitionStart(int fd, const fatvolume::Geometry &geometry)
{
    struct stat info {
    };
    if (::fstat(fd, &info) != 0)
        return 0;
    QFile start(
        QStringLiteral("/sys/dev/block/%1:%2/start").arg(major(info.st_rdev)).arg(minor(info.st_rdev)));
    if (!start.open(QIODevice::ReadOnly))
        return 0;
    // sysfs counts in 512-byte units whatever the device's sector size: a start of 8192 on a
    // device with 4096-byte sectors becomes 8192 * 512 / 4096 = 1024.
    return start.readAll().trimmed().toLongLong() * 512 / geometry.sectorSize;
}

// Whether an image file backs a loop device: formatting it would pull the
// file system from under whatever uses that device.
bool AttachedToLoopDevice(int fd)
{
    struct stat image {
    };
    if (::fstat(fd, &image) != 0)
        return false;
    QDirIterator loops(QStringLiteral("/sys/block"), {QStringLiteral("loop*")}, QDir::Dirs);
    while (loops.hasNext()) {
        QFile backing(loops.next() + QStringLiteral("/loop/backing_file"));
        if (!backing.open(QIODevice::ReadOnly))
            continue;
        struct stat file {
        };
        const QByteArray name = backing.readAll().trimmed();
        // Device and inode numbers identify the file itself, so the image is recognised under
        // another name or through a link as well.
        if (::stat(name.constData(), &file) == 0 && file.st_dev == image.st_dev &&
            file.st_ino == image.st_ino)
            return true;
    }
    return false;
}

} // namespace

CFormatWorker::CFormatWorker(DriveSources sources) : m_sources(std::move(sources)) {}

bool CFormatWorker::Fail(const QString &error)
{
    m_error = error;
    return false;
}

bool CFormatWorker::Recheck(const platform::RemovableDrive &chosen)
{
    for (const platform::RemovableDrive &now : FindRemovableDrives(m_sources)) {
        // One match is enough to find the slot again: a card swapped in the reader can keep its
        // device or root, and SameMedium then decides whether it is still the chosen one.
        if (now.device != chosen.device && now.root != chosen.root)
            continue;
        if (platform::SameMedium(chosen, now))
            return true;
        return Fail(QStringLiteral("%1 now holds another medium than the one chosen").arg(chosen.root));
    }
    return Fail(QStringLiteral("%1 is no longer a removable drive").arg(chosen.root));
}

bool CFormatWorker::FormatDrive(const platform::RemovableDrive &chosen, const Progress &progress)
{
    m_error.clear();
    m_mountedRoot.clear();
    if (!Recheck(chosen))
        return false;
    // The service path cannot probe the device before erasing it; the size
    // the drive search found decides (the device's own is asked again where
    // the device is opened here).
    fatvolume::Geometry geometry;
    geometry.size = chosen.size;
    geometry.blockDevice = true;
    QString error;
    if (chosen.size > 0 && !fatvolume::Fat32Fits(geometry, error))
        return Fail(QStringLiteral("%1 is not formatted: %2").arg(chosen.root, error));
    // Held until the method returns, so it covers the unmount, the erase and the remount alike.
    const platform::CSleepInhibitor awake(kWho, kWhy, m_sources.bus);
    if (!chosen.FromUDisks())
        return FormatWithoutService(chosen, progress);

    const platform::CUDisks2 service(m_sources.bus);
    if (!service.Unmount(chosen.blockObject, error))
        return Fail(QStringLiteral("unmounting %1: %2").arg(chosen.root, error));
    // The service does the formatting only when it accepts mkfs arguments, since they carry the
    // FAT size and the cluster size; otherwise it just opens the device and the writing is done
    // here.
    const bool formatted = service.FormatTakesMkfsArgs() ? FormatThroughService(chosen, progress)
                                                         : FormatOpenedDevice(chosen, progress);
    // Mounted again either way, so that a failed format leaves no card
    // hidden from the user; the format's own error is the one kept.
    m_mountedRoot = service.Mount(chosen.blockObject, error);
    // The result stays true, since the card is formatted; a caller has to look at m_error as well
    // to learn that it is not mounted.
    if (formatted && m_mountedRoot.isEmpty())
        m_error = QStringLiteral("formatted, but not mounted again: %1").arg(error);
    if (formatted && progress)
        progress(100);
    return formatted;
}

bool CFormatWorker::FormatThroughService(const platform::RemovableDrive &drive, const Progress &progress)
{
    // The -s argument counts sectors per cluster, taken here as 512 bytes each: a cluster of 32768
    // bytes would give 64.
    const QVariantMap options{
        {QStringLiteral("label"), QString()},
        {QStringLiteral("erase"), QStringLiteral("zero")},
        {QStringLiteral("mkfs-args"),
         QStringList{QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-s"),
                     QString::number(fatvolume::kClusterBytes / 512)}},
    };
    QString error;
    // Stops at 99, because FormatDrive reports 100 only after the mount attempt.
    if (!platform::CUDisks2(m_sources.bus)
             .Format(drive.blockObject, QStringLiteral("vfat"), options,
                     Scaled(progress, 0, kLastWorkingPercent), error))
        return Fail(QStringLiteral("formatting %1: %2").arg(drive.device, error));
    return true;
}

bool CFormatWorker::FormatOpenedDevice(const platform::RemovableDrive &drive, const Progress &progress)
{
    const platform::CUDisks2 service(m_sources.bus);
    QString error;
    // Closed when this method returns, which is before FormatDrive mounts the card again.
    const platform::UniqueFd device = service.OpenDevice(drive.blockObject, error);
    if (!device.IsValid())
        return Fail(QStringLiteral("opening %1: %2").arg(drive.device, error));
    fatvolume::Geometry geometry;
    if (!fatvolume::Probe(device.Get(), geometry, error))
        return Fail(QStringLiteral("%1: %2").arg(drive.device, error));
    if (!fatvolume::Fat32Fits(geometry, error))
        return Fail(QStringLiteral("%1 is not formatted: %2").arg(drive.device, error));
    if (!fatvolume::ZeroFill(device.Get(), geometry, Scaled(progress, 0, kErasedPercent), error))
        return Fail(QStringLiteral("erasing %1: %2").arg(drive.device, error));
    // The partition's offset in bytes becomes a count of sectors: 4194304 with 512-byte sectors
    // gives 8192.
    const qint64 hidden = service.PartitionOffset(drive.blockObject) / geometry.sectorSize;
    if (!fatvolume::MakeFat32OnDescriptor(device.Get(), geometry, hidden, error))
        return Fail(QStringLiteral("writing the file system on %1: %2").arg(drive.device, error));
    if (progress)
        progress(kLastWorkingPercent);
    return true;
}

bool CFormatWorker::FormatWithoutService(const platform::RemovableDrive &drive, const Progress &progress)
{
    // Without the storage service only mounts the user may undo themselves
    // (fstab "user" entries) can be unmounted.
    QString error;
    if (!RunProgram(QStringLiteral("umount"), {drive.device}, error))
        return Fail(QStringLiteral("unmounting %1: %2").arg(drive.root, error));
    // Has to follow the unmount, because OpenChecked opens the device exclusively, which fails
    // while it is mounted.
    const bool formatted = FormatDevice(drive.device, progress);
    const QString keep = m_error;
    // Given only a device, mount looks up the mount point in fstab. It is tried after a failed
    // format too, so that the card comes back if it can.
    if (RunProgram(QStringLiteral("mount"), {drive.device}, error))
        m_mountedRoot = drive.root;
    else if (formatted)
        m_error = QStringLiteral("formatted, but not mounted again: %1").arg(error);
    if (!formatted)
        m_error = keep;
    return formatted;
}

// Has three results: nullopt with m_error set when the path is refused, an empty RemovableDrive
// for an image file, and the offered drive for a card's device. Callers tell the last two apart by
// whether device is empty.
std::optional<platform::RemovableDrive> CFormatWorker::Target(const QString &path)
{
    m_error.clear();
    m_mountedRoot.clear();
    struct stat info {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        Fail(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return std::nullopt;
    }
    if (S_ISREG(info.st_mode))
        return platform::RemovableDrive{}; // an image file: no drive
    if (!S_ISBLK(info.st_mode)) {
        Fail(QStringLiteral("%1 is %2, not an image file or a card's device")
                 .arg(path, platform::KindName(platform::KindOf(info.st_mode))));
        return std::nullopt;
    }
    // A device is formatted only as the drive selection would: when it is
    // offered as a removable drive, so that a fixed disk is never erased.
    for (const platform::RemovableDrive &drive : FindRemovableDrives(m_sources)) {
        struct stat offered {
        };
        // Device numbers are compared, not names, so a symbolic link or another node for the same
        // card matches.
        if (::stat(QFile::encodeName(drive.device).constData(), &offered) == 0 && S_ISBLK(offered.st_mode) &&
            offered.st_rdev == info.st_rdev)
            return drive;
    }
    Fail(QStringLiteral("%1 is not a removable drive (see \"card drives\"); only those and image files "
                        "are formatted")
             .arg(path));
    return std::nullopt;
}

bool CFormatWorker::CheckPath(const QString &path)
{
    const std::optional<platform::RemovableDrive> drive = Target(path);
    if (!drive)
        return false;
    // A card may still be mounted at this point, so it is judged by the size from the search and
    // not opened; a size of 0 or less counts as unknown and passes.
    if (!drive->device.isEmpty()) {
        fatvolume::Geometry geometry;
        geometry.size = drive->size;
        geometry.blockDevice = true;
        QString error;
        return drive->size <= 0 || fatvolume::Fat32Fits(geometry, error) ||
               Fail(QStringLiteral("%1 is not formatted: %2").arg(path, error));
    }
    platform::UniqueFd fd;
    fatvolume::Geometry geometry;
    return OpenChecked(path, fd, geometry);
}

bool CFormatWorker::FormatPath(const QString &path, const Progress &progress)
{
    const std::optional<platform::RemovableDrive> drive = Target(path);
    if (!drive)
        return false;
    // A card goes through FormatDrive for the recheck, unmount and remount, which an image file
    // does not need.
    return drive->device.isEmpty() ? FormatDevice(path, progress) : FormatDrive(*drive, progress);
}

bool CFormatWorker::OpenChecked(const QString &path, platform::UniqueFd &fd, fatvolume::Geometry &geometry)
{
    // O_EXCL on a block device fails while anything has it mounted.
    fd.Reset(::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_EXCL | O_NONBLOCK));
    if (!fd.IsValid() && errno == EINVAL)
        fd.Reset(::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK));
    if (!fd.IsValid())
        return Fail(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    QString error;
    if (!fatvolume::Probe(fd.Get(), geometry, error))
        return Fail(QStringLiteral("%1: %2").arg(path, error));
    if (!fatvolume::Fat32Fits(geometry, error))
        return Fail(QStringLiteral("%1 is not formatted: %2").arg(path, error));
    if (!geometry.blockDevice && AttachedToLoopDevice(fd.Get()))
        return Fail(QStringLiteral("%1 is not formatted: it is in use as a loop device").arg(path));
    // A file of this size may be a copy of a card or of a recording: only
    // a new image, all zeros, is formatted without being told to.
    if (!geometry.blockDevice && !m_force)
        if (const QString found = ImageContent(fd.Get()); !found.isEmpty())
            return Fail(
                QStringLiteral("%1 is not formatted: it is no empty image, it holds %2; give --force to "
                               "format it anyway")
                    .arg(path, found));
    return true;
}

bool CFormatWorker::FormatDevice(const QString &path, const Progress &progress)
{
    m_error.clear();
    // Every check comes before the first byte is written.
    platform::UniqueFd fd;
    fatvolume::Geometry geometry;
    if (!OpenChecked(path, fd, geometry))
        return false;
    QString error;
    // Taken here as well, because FormatPath reaches this method for an image without going
    // through FormatDrive.
    const platform::CSleepInhibitor awake(kWho, kWhy, m_sources.bus);
    // From here on the old contents are being overwritten, and a failure does not bring them back.
    if (!fatvolume::ZeroFill(fd.Get(), geometry, Scaled(progress, 0, kErasedPercent), error))
        return Fail(QStringLiteral("erasing %1: %2").arg(path, error));
    // An image file is given to mkfs.fat as it is. A device stays ours
    // (opened exclusively, so that nothing mounts it in between): mkfs.fat
    // writes a scratch image that is copied onto it.
    const bool made =
        geometry.blockDevice
            ? fatvolume::MakeFat32OnDescriptor(fd.Get(), geometry, PartitionStart(fd.Get(), geometry), error)
            : fatvolume::MakeFat32(path, geometry, 0, error);
    if (!made)
        return Fail(QStringLiteral("writing the file system on %1: %2").arg(path, error));
    if (progress)
        progress(100);
    return true;
}

} // namespace sdcard
