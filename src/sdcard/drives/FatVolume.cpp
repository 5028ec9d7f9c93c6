/*
 * Zeroes a medium and puts an empty FAT32 on it, with mkfs.fat run as a child process for the file
 * system itself. Probe fills the Geometry that the later steps take, Fat32Fits judges it without
 * touching the medium, ZeroFill clears the medium, and then MakeFat32 writes by path or
 * MakeFat32OnDescriptor through a scratch image. The last of these copies just the data parts of
 * the image, so it depends on the medium having been zeroed before. No state is kept between
 * calls; a step that fails returns false with its reason in `error`.
 */
#include "sdcard/drives/FatVolume.h"

#include "platform/UniqueFd.h"

#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <fcntl.h>
#include <linux/falloc.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

namespace sdcard::fatvolume
{

namespace
{

constexpr int kProgressSteps = 200;
constexpr qint64 kWriteChunk = 1 << 20;
// Ten minutes for one run of mkfs.fat, after which RunMkfs kills it.
constexpr int kMkfsTimeoutMs = 10 * 60 * 1000;
// mkfs.fat reserves 32 sectors at least; each FAT holds 4 bytes a cluster
// and two more entries; the data begins on a cluster boundary.
constexpr qint64 kMinReservedSectors = 32;
// Below this size mkfs.fat's own rounding decides whether the minimum is
// met, so it is asked on a scratch image; above it there is room to spare.
constexpr qint64 kSureFat32Bytes = 2304LL << 20;

// To be called straight after the failing call: another library call in between may overwrite
// errno.
QString Errno(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// Step through [0, size) in pieces of about size / kProgressSteps, at least
// `minimum` bytes, aligned to `align`.
qint64 StepSize(qint64 size, qint64 minimum, qint64 align)
{
    // For 32,000,000,000 bytes this gives 160,000,000, rounded up to 160,002,048 for an alignment
    // of 4096. With a minimum of 64 MiB, a medium below 12.5 GiB gets fewer than kProgressSteps
    // steps.
    qint64 step = qMax(minimum, size / kProgressSteps);
    return (step + align - 1) / align * align;
}

bool PunchHoles(int fd, qint64 size, const std::function<void(double)> &progress)
{
    const qint64 step = StepSize(size, 64 << 20, 4096);
    for (qint64 offset = 0; offset < size; offset += step) {
        const qint64 length = qMin(step, size - offset);
        // The kernel takes PUNCH_HOLE only together with KEEP_SIZE. A file system that cannot
        // punch holes fails here, and ZeroFill then writes the zeros itself.
        if (::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, offset, length) != 0)
            return false;
        progress(double(offset + length) / double(size));
    }
    return true;
}

bool DeviceZeroOut(int fd, qint64 size, const std::function<void(double)> &progress)
{
    const qint64 step = StepSize(size, 64 << 20, 4096);
    for (qint64 offset = 0; offset < size; offset += step) {
        // BLKZEROOUT takes a start and a length in bytes, both multiples of 512. Steps are
        // multiples of 4096, so the starts are aligned; the last range is cut to end at `size`.
        uint64_t range[2] = {quint64(offset), quint64(qMin(step, size - offset))};
        if (::ioctl(fd, BLKZEROOUT, range) != 0)
            return false;
        progress(double(offset + qint64(range[1])) / double(size));
    }
    return true;
}

bool WriteZeros(int fd, qint64 size, const std::function<void(double)> &progress, QString &error)
{
    const std::vector<char> zeros(kWriteChunk, 0);
    const qint64 reportEvery = StepSize(size, kWriteChunk, kWriteChunk);
    for (qint64 offset = 0; offset < size;) {
        const qint64 length = qMin<qint64>(kWriteChunk, size - offset);
        const ssize_t written = ::pwrite(fd, zeros.data(), size_t(length), offset);
        // A signal came before anything was written, so the same offset is tried again.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            error = Errno("writing zeros");
            return false;
        }
        offset += written;
        // True when this write reached or passed a multiple of reportEvery. For 1 GiB that is 6
        // MiB: at offset 6 MiB the remainder 0 is below the 1 MiB written and is reported, at 7
        // MiB the remainder 1 MiB is not.
        if (offset % reportEvery < written || offset == size)
            progress(double(offset) / double(size));
    }
    return true;
}

// Copies the data extents of a sparse file to the same offsets in `to`. Holes are skipped, not
// written, so `to` must already read as zeros there; otherwise old bytes would show up inside the
// new file system.
bool CopyExtents(int from, int to, qint64 size, QString &error)
{
    std::vector<char> buffer(kWriteChunk);
    // SEEK_DATA finds the next data at or after an offset. Past the last extent it fails with
    // ENXIO, and the negative result ends the loop.
    for (off_t data = ::lseek(from, 0, SEEK_DATA); data >= 0 && data < size;) {
        off_t hole = ::lseek(from, data, SEEK_HOLE);
        if (hole < 0)
            hole = size;
        for (off_t at = data; at < hole;) {
            const ssize_t got =
                ::pread(from, buffer.data(), size_t(qMin<qint64>(kWriteChunk, hole - at)), at);
            if (got <= 0) {
                error = Errno("reading the scratch image");
                return false;
            }
            for (ssize_t done = 0; done < got;) {
                // A write may take fewer bytes than asked, so the rest of the buffer follows from
                // `done` until all `got` bytes are out.
                const ssize_t put = ::pwrite(to, buffer.data() + done, size_t(got - done), at + done);
                if (put < 0 && errno == EINTR)
                    continue;
                if (put <= 0) {
                    error = Errno("writing the file system");
                    return false;
                }
                done += put;
            }
            at += got;
        }
        data = ::lseek(from, hole, SEEK_DATA);
    }
    if (::fsync(to) != 0) {
        error = Errno("flushing the file system");
        return false;
    }
    return true;
}

} // namespace

bool Probe(int fd, Geometry &geometry, QString &error)
{
    struct stat info {
    };
    if (::fstat(fd, &info) != 0) {
        error = Errno("fstat");
        return false;
    }
    // An image file has no sector size of its own and keeps the defaults set here: 512 bytes, not
    // a block device.
    geometry = {};
    if (S_ISREG(info.st_mode)) {
        geometry.size = info.st_size;
    } else if (S_ISBLK(info.st_mode)) {
        uint64_t bytes = 0;
        int sector = 0;
        if (::ioctl(fd, BLKGETSIZE64, &bytes) != 0 || ::ioctl(fd, BLKSSZGET, &sector) != 0) {
            error = Errno("reading the device size");
            return false;
        }
        geometry.size = qint64(bytes);
        geometry.sectorSize = sector;
        geometry.blockDevice = true;
    } else {
        error = QStringLiteral("not an image file or a block device");
        return false;
    }
    // A cluster must hold a whole number of sectors, and a power of two has no bit in common with
    // itself less one: 4096 & 4095 is 0, while 520 & 519 is 512 and is refused. The range is
    // tested too because 0 would pass the bit test and later be a divisor.
    if (geometry.sectorSize < 512 || geometry.sectorSize > kClusterBytes ||
        (geometry.sectorSize & (geometry.sectorSize - 1)) != 0) {
        error = QStringLiteral("unusable sector size %1").arg(geometry.sectorSize);
        return false;
    }
    return true;
}

bool ZeroFill(int fd, const Geometry &geometry, const std::function<void(double)> &progress, QString &error)
{
    if (geometry.size <= 0) {
        error = QStringLiteral("the medium is empty");
        return false;
    }
    const bool done = geometry.blockDevice ? DeviceZeroOut(fd, geometry.size, progress)
                                           : PunchHoles(fd, geometry.size, progress);
    // When the quick way fails, even partway, plain writes start again at offset 0, so the
    // reported fraction may fall back.
    if (!done && !WriteZeros(fd, geometry.size, progress, error))
        return false;
    // Write errors held back by the page cache can surface here, so success is not reported before
    // this.
    if (::fsync(fd) != 0) {
        error = Errno("flushing the zeros");
        return false;
    }
    return true;
}

QString MkfsProgram()
{
    const QStringList system{QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                             QStringLiteral("/usr/bin")};
    // Given a folder list, findExecutable searches those folders alone. The sbin folders are often
    // not on an ordinary user's PATH, which the second call searches.
    QString program = QStandardPaths::findExecutable(QStringLiteral("mkfs.fat"), system);
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(QStringLiteral("mkfs.fat"));
    return program;
}

namespace
{

qint64 RoundUp(qint64 value, qint64 step)
{
    return (value + step - 1) / step * step;
}

// The smallest medium that the FAT32 rules allow, mkfs.fat's rounding aside.
qint64 SmallestFat32(int sectorSize)
{
    // With 512-byte sectors: (65525 + 2) * 4 = 262,108 bytes, rounded up to 262,144, which is 512
    // sectors for one FAT.
    const qint64 fat = RoundUp((kMinFat32Clusters + 2) * 4, sectorSize);
    // Continuing the example: 16,384 reserved bytes and two FATs make 540,672, rounded up to 17
    // clusters or 557,056 bytes. With the 65,525 data clusters the smallest medium is
    // 2,147,680,256 bytes.
    const qint64 metadata = RoundUp(kMinReservedSectors * sectorSize + 2 * fat, kClusterBytes);
    return metadata + kMinFat32Clusters * kClusterBytes;
}

// The -s value counts sectors in a cluster: 64 for 512-byte sectors, 8 for 4096. -F 32 forces
// FAT32 instead of letting mkfs.fat choose by size, so too small a medium brings a warning and not
// another FAT type; Fat32Fits looks for that warning.
QStringList MkfsArguments(const Geometry &geometry, qint64 hiddenSectors, const QString &target)
{
    // No label (-n) gives the boot sector's "NO NAME", FAT's empty label.
    return {QStringLiteral("-F"),
            QStringLiteral("32"),
            QStringLiteral("-s"),
            QString::number(kClusterBytes / geometry.sectorSize),
            QStringLiteral("-S"),
            QString::number(geometry.sectorSize),
            QStringLiteral("-h"),
            QString::number(hiddenSectors),
            target};
}

// Runs mkfs.fat; false with its message when it fails. `output` gets what it
// printed either way.
bool RunMkfs(const QStringList &args, QByteArray &output, QString &error)
{
    const QString program = MkfsProgram();
    if (program.isEmpty()) {
        error = QStringLiteral("mkfs.fat is not installed (dosfstools)");
        return false;
    }
    QProcess mkfs;
    // Errors and warnings go to stderr; merged, they reach `output` with the rest.
    mkfs.setProcessChannelMode(QProcess::MergedChannels);
    mkfs.start(program, args, QIODevice::ReadOnly);
    if (!mkfs.waitForStarted() || !mkfs.waitForFinished(kMkfsTimeoutMs)) {
        // The message is taken before the kill, which would replace a timeout's error with that of
        // a crashed process. The wait after the kill lets the child end before `mkfs` is
        // destroyed.
        error = QStringLiteral("%1: %2").arg(program, mkfs.errorString());
        mkfs.kill();
        mkfs.waitForFinished();
        return false;
    }
    output = mkfs.readAll();
    if (mkfs.exitStatus() != QProcess::NormalExit || mkfs.exitCode() != 0) {
        error = MkfsMessage(output);
        if (error.isEmpty())
            error = QStringLiteral("mkfs.fat failed");
        return false;
    }
    return true;
}

// The size in GB is rounded up, so the user is not told one that is still too small: 2,147,680,256
// / 1e7 is 214.77, raised to 215, shown as 2.15.
QString TooSmall(const Geometry &geometry)
{
    return QStringLiteral("it holds %1 bytes, too few for FAT32 with 32 KiB clusters, which the recorder "
                          "needs (at least %2 clusters: about %3 GB)")
        .arg(geometry.size)
        .arg(QLocale::c().toString(kMinFat32Clusters))
        .arg(
            QLocale::c().toString(std::ceil(double(SmallestFat32(geometry.sectorSize)) / 1e7) / 100, 'f', 2));
}

} // namespace

bool Fat32Fits(const Geometry &geometry, QString &error)
{
    if (geometry.size < SmallestFat32(geometry.sectorSize)) {
        error = TooSmall(geometry);
        return false;
    }
    if (geometry.size >= kSureFat32Bytes)
        return true;
    // Close to the minimum: mkfs.fat writes a scratch image of the same size
    // (sparse, a few hundred kilobytes of file system) and says whether its
    // cluster count makes FAT32.
    QTemporaryFile scratch(QDir::tempPath() + QStringLiteral("/dashplay-fat-check-XXXXXX.img"));
    // The name is complete only once the file is open, and resize extends it without writing data,
    // so it stays sparse.
    if (!scratch.open() || !scratch.resize(geometry.size)) {
        error = QStringLiteral("scratch image: %1").arg(scratch.errorString());
        return false;
    }
    scratch.close();
    QByteArray output;
    if (!RunMkfs(MkfsArguments(geometry, 0, scratch.fileName()), output, error))
        return false;
    // mkfs.fat exits with success even when it warns of too few clusters, so its text decides.
    if (output.contains("WARNING")) {
        error = TooSmall(geometry);
        return false;
    }
    return true;
}

QString MkfsMessage(const QByteArray &output)
{
    QStringList lines;
    for (const QString &line : QString::fromLocal8Bit(output).split(QLatin1Char('\n'))) {
        const QString text = line.trimmed();
        // Drops a line such as "mkfs.fat 4", while an error that starts "mkfs.fat: " has a colon
        // before the space and is kept.
        static const QRegularExpression banner(QStringLiteral("^mkfs\\.fat \\d"));
        if (!text.isEmpty() && !banner.match(text).hasMatch())
            lines << text;
    }
    return lines.join(QStringLiteral("; "));
}

bool MakeFat32(const QString &target, const Geometry &geometry, qint64 hiddenSectors, QString &error)
{
    QByteArray output; // a success has nothing to say
    return RunMkfs(MkfsArguments(geometry, hiddenSectors, target), output, error);
}

// `fd` stays open and belongs to the caller. The medium behind it must already be zeroed, since
// CopyExtents leaves the holes of the image out.
bool MakeFat32OnDescriptor(int fd, const Geometry &geometry, qint64 hiddenSectors, QString &error)
{
    QTemporaryFile scratch(QDir::tempPath() + QStringLiteral("/dashplay-fat-XXXXXX.img"));
    if (!scratch.open() || !scratch.resize(geometry.size)) {
        error = QStringLiteral("scratch image: %1").arg(scratch.errorString());
        return false;
    }
    // Closing keeps the file on disk under its name for mkfs.fat; it is removed when `scratch`
    // goes out of scope, after the copy.
    scratch.close();
    if (!MakeFat32(scratch.fileName(), geometry, hiddenSectors, error))
        return false;
    platform::UniqueFd image(::open(QFile::encodeName(scratch.fileName()).constData(), O_RDONLY | O_CLOEXEC));
    if (!image.IsValid()) {
        error = Errno("opening the scratch image");
        return false;
    }
    return CopyExtents(image.Get(), fd, geometry.size, error);
}

} // namespace sdcard::fatvolume
