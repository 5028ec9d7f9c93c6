#pragma once

#include "platform/UniqueFd.h"
#include "platform/disks/RemovableDrive.h"

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace platform
{

// A client of the UDisks2 storage service (org.freedesktop.UDisks2) on one
// bus, the system bus unless told otherwise. Every call blocks the calling
// thread; Format handles that thread's events while the job works, so it
// belongs on a job's thread, never the GUI thread.
// Failures come back as false or nothing, with the service's message.
class CUDisks2
{
public:
    explicit CUDisks2(const QDBusConnection &bus = QDBusConnection::systemBus());

    // Mounted file systems on drives that are removable or take removable
    // media, in the service's object order. Nothing when the service cannot
    // be reached (then `error` says why).
    std::optional<QList<RemovableDrive>> RemovableDrives(QString *error = nullptr) const;

    // The service's version, for example "2.9.4"; empty when unknown.
    QString Version() const;
    // Whether Block.Format takes "mkfs-args" (2.10 and later), so that the
    // cluster size can be chosen.
    bool FormatTakesMkfsArgs() const;

    bool Unmount(const QString &blockObject, QString &error) const;
    // Mounts the block's file system where the service chooses and returns
    // the mount point; waits up to `waitMs` for the file system to be found
    // after a format. Empty on failure.
    QString Mount(const QString &blockObject, QString &error, int waitMs = 10000) const;

    // Block.Format(type, options) with the call timeout raised for a full
    // erase of a large card. `progress` gets the fraction (0 to 1) of each
    // job the service runs for this block, on the calling thread.
    bool Format(const QString &blockObject, const QString &type, const QVariantMap &options,
                const std::function<void(double)> &progress, QString &error) const;

    // Block.OpenDevice("rw") with O_EXCL: the device for writing, refused
    // while anything has it mounted or open exclusively.
    UniqueFd OpenDevice(const QString &blockObject, QString &error) const;
    // Partition.Offset in bytes; 0 for a block that is no partition.
    qint64 PartitionOffset(const QString &blockObject) const;

    static constexpr const char *kService = "org.freedesktop.UDisks2";
    // A full erase writes every byte; the default of 25 s would cut it off.
    static constexpr int kFormatTimeoutMs = 12 * 3600 * 1000;

private:
    QDBusConnection m_bus;
};

} // namespace platform
