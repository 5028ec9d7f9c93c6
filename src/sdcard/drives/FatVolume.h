#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

namespace sdcard
{

// The steps of a full FAT32 format on an opened device or image file: every
// byte zeroed, then an empty FAT32 file system with 32 KiB clusters and no
// label written by mkfs.fat (run as a program with an argument list).
namespace fatvolume
{

constexpr int kClusterBytes = 32768;

struct Geometry {
    qint64 size = 0;      // bytes
    int sectorSize = 512; // logical sector size
    bool blockDevice = false;
};

// Size and sector size of an opened file or block device; false when it is
// neither or cannot be asked.
bool Probe(int fd, Geometry &geometry, QString &error);

// FAT32 counts at least this many clusters; with fewer a reader takes the
// file system for FAT16 and the recorder refuses the card.
constexpr qint64 kMinFat32Clusters = 65525;

// Whether a valid FAT32 with 32 KiB clusters fits the medium; otherwise
// false and the reason for the user. Asked before anything is written.
bool Fat32Fits(const Geometry &geometry, QString &error);

// mkfs.fat's output as one line for a failure message: its banner (the
// program's name and version) left out, lines joined by "; ".
QString MkfsMessage(const QByteArray &output);

// Zeroes the first `size` bytes: holes punched in an image file (no time,
// no disk), the device's own zeroing for a block device, and plain writes
// where neither is offered; then waits until the zeros are on the medium.
// `progress` gets the fraction done.
bool ZeroFill(int fd, const Geometry &geometry, const std::function<void(double)> &progress, QString &error);

// Runs mkfs.fat on `target` (an image file, or a device the caller may
// write). `hiddenSectors` is the partition's start in sectors, kept in the
// boot sector as a partition's file system expects.
bool MakeFat32(const QString &target, const Geometry &geometry, qint64 hiddenSectors, QString &error);

// The same for a device known only by its descriptor (opened for us by the
// storage service): mkfs.fat writes a sparse scratch image of the device's
// size, and the parts it wrote are copied onto the device.
bool MakeFat32OnDescriptor(int fd, const Geometry &geometry, qint64 hiddenSectors, QString &error);

// The mkfs.fat to run: the system's folders first, then PATH; empty when
// dosfstools is missing.
QString MkfsProgram();

} // namespace fatvolume
} // namespace sdcard
