/*
 * Judges an image in two passes: the first two sectors are matched against known signatures, then,
 * if none fits, the stretches holding data are scanned for a byte other than zero. An early answer
 * from the first pass spares reading the rest.
 */
#include "sdcard/drives/ImageContent.h"

#include <QByteArray>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sdcard
{

namespace
{

constexpr int kSector = 512;

// The size test comes first, so a file too short to reach the field simply does not match.
bool Holds(const QByteArray &block, qsizetype at, const char *text)
{
    const auto length = qsizetype(std::strlen(text));
    return block.size() >= at + length && std::memcmp(block.constData() + at, text, size_t(length)) == 0;
}

// What the first two sectors say of a volume or a partition table.
QString Structure(const QByteArray &start)
{
    // GPT goes first because its disks normally also carry a protective MBR in sector 0. Volumes
    // go before the MBR test because their boot sectors share the 55 AA ending, and their boot
    // code would pass for partition entries.
    if (Holds(start, kSector, "EFI PART"))
        return QStringLiteral("a GPT partition table");
    if (start.size() < kSector || uchar(start[510]) != 0x55 || uchar(start[511]) != 0xAA)
        return {};
    if (Holds(start, 3, "EXFAT   "))
        return QStringLiteral("an exFAT volume");
    if (Holds(start, 82, "FAT32   ") || Holds(start, 54, "FAT12   ") || Holds(start, 54, "FAT16   ") ||
        Holds(start, 54, "FAT     "))
        return QStringLiteral("a FAT volume");
    // The four entries fill bytes 446 to 509. When all are zero, the scan in ImageContent still
    // reports the 0x55 at offset 510 as data.
    for (int entry = 0; entry < 4; ++entry)
        if (start.mid(446 + entry * 16, 16).count('\0') != 16)
            return QStringLiteral("an MBR partition table");
    return {};
}

ssize_t ReadAt(int fd, char *buffer, size_t size, off_t at)
{
    ssize_t got = 0;
    do
        got = ::pread(fd, buffer, size, at);
    while (got < 0 && errno == EINTR);
    return got;
}

} // namespace

QString ImageContent(int fd)
{
    QByteArray start(2 * kSector, '\0');
    const ssize_t head = ReadAt(fd, start.data(), size_t(start.size()), 0);
    if (head < 0)
        return QStringLiteral("what cannot be read: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    start.resize(head);
    if (const QString found = Structure(start); !found.isEmpty())
        return found;

    // Only the stretches with data are read; a new sparse image has none.
    QByteArray block(1 << 20, '\0');
    off_t at = 0;
    for (;;) {
        const off_t data = ::lseek(fd, at, SEEK_DATA);
        if (data < 0)
            return {}; // ENXIO: no data past `at`
        const off_t hole = ::lseek(fd, data, SEEK_HOLE);
        for (off_t p = data; p < hole;) {
            const ssize_t got = ReadAt(fd, block.data(), size_t(std::min<off_t>(block.size(), hole - p)), p);
            if (got <= 0)
                return {};
            for (ssize_t i = 0; i < got; ++i)
                if (block.constData()[i] != 0)
                    return QStringLiteral("data (the first byte that is not zero at offset %1)")
                        .arg(qint64(p + i));
            // A short read is no end: the next one resumes after the bytes received.
            p += got;
        }
        if (hole <= data)
            return {};
        at = hole;
    }
}

} // namespace sdcard
