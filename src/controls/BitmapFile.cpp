#include "controls/BitmapFile.h"

#include "platform/CaseInsensitivePath.h"
#include "platform/UserFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>

#include <sys/stat.h>

namespace controls
{

namespace
{

// BMP file header (14 bytes) then the info header; offsets from the file start.
constexpr int kBmpInfoSize = 14;
constexpr int kBmpBitCount = 28;
constexpr int kBmpCompression = 30;
constexpr int kBmpGreenMask = 58; // in a V2+ header or right after a 40-byte one
constexpr quint32 kBiRgb = 0;
constexpr quint32 kBiBitfields = 3;
constexpr quint32 kBiAlphaBitfields = 6;

template <typename T> T ReadLe(const QByteArray &data, int offset)
{
    return qFromLittleEndian<T>(data.constData() + offset);
}

// The 16-bit layout a BMP stores, or Format_Invalid when it is no 16-bit BMP
// with 5-6-5 or 5-5-5 pixels.
QImage::Format SixteenBitFormat(const QByteArray &data)
{
    // The last field read here, the green mask, ends at byte 58 + 4 = 62, so this one length check
    // covers every read below.
    if (data.size() < kBmpGreenMask + 4 || !data.startsWith("BM"))
        return QImage::Format_Invalid;
    // Info headers under 40 bytes lay their fields out differently, so the offsets used here hold
    // only from that size up.
    if (ReadLe<quint32>(data, kBmpInfoSize) < 40 || ReadLe<quint16>(data, kBmpBitCount) != 16)
        return QImage::Format_Invalid;
    const quint32 compression = ReadLe<quint32>(data, kBmpCompression);
    if (compression == kBiRgb)
        return QImage::Format_RGB555;
    if (compression != kBiBitfields && compression != kBiAlphaBitfields)
        return QImage::Format_Invalid;
    // Green alone tells the layouts apart: 0x07E0 has six bits set, which means 5-6-5, and 0x03E0
    // has five, which means 5-5-5.
    switch (ReadLe<quint32>(data, kBmpGreenMask)) {
    case 0x07E0:
        return QImage::Format_RGB16;
    case 0x03E0:
        return QImage::Format_RGB555;
    default:
        return QImage::Format_Invalid;
    }
}

} // namespace

qint64 DecodedBytes(QSize size, QImage::Format format)
{
    const int bits = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    return qint64(size.width()) * size.height() * std::max(bits, 8) / 8;
}

QImage LoadBitmapFile(const QString &path, QString *error, qint64 maxDecodedBytes)
{
    const auto refuse = [&](const QString &why) {
        if (error)
            *error = why;
        return QImage();
    };
    QString resolved = path;
    if (!QFileInfo::exists(path))
        resolved = platform::ResolveCaseInsensitive(
            QDir::isAbsolutePath(path) ? QStringLiteral("/") : QString(), path);
    QString why;
    platform::UniqueFd fd = platform::OpenRegularFile(resolved, why);
    if (!fd.IsValid())
        return refuse(why);
    struct stat info {
    };
    if (::fstat(fd.Get(), &info) != 0)
        return refuse(QStringLiteral("%1 cannot be read").arg(resolved));
    if (info.st_size > kMaxBitmapFileBytes)
        return refuse(QStringLiteral("%1 is %2 bytes; a picture has at most %3")
                          .arg(resolved)
                          .arg(qint64(info.st_size))
                          .arg(kMaxBitmapFileBytes));
    QFile file;
    if (!file.open(fd.Get(), QIODevice::ReadOnly))
        return refuse(QStringLiteral("%1 cannot be read").arg(resolved));
    // No more than the file held when it was opened, whatever it grows to.
    const QByteArray data = file.read(qint64(info.st_size));
    file.close();
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (size.width() > kMaxBitmapSide || size.height() > kMaxBitmapSide)
        return refuse(QStringLiteral("%1 is a picture of %2 x %3 pixels; at most %4 a side")
                          .arg(resolved)
                          .arg(size.width())
                          .arg(size.height())
                          .arg(kMaxBitmapSide));
    const qint64 decoded = DecodedBytes(size, reader.imageFormat());
    if (decoded > maxDecodedBytes)
        return refuse(QStringLiteral("%1 is a picture of %2 x %3 pixels, %4 MB decoded; at most %5 MB may be "
                                     "decoded")
                          .arg(resolved)
                          .arg(size.width())
                          .arg(size.height())
                          .arg(decoded >> 20)
                          .arg(maxDecodedBytes >> 20));
    // Qt's own limit (256 MB a picture) would refuse a real 8000 x 8000
    // picture that the bounds above allow. It holds for the whole process,
    // so it is set to the widest bound, never to what one call has left.
    QImageReader::setAllocationLimit(int(kMaxBitmapDecodedBytes >> 20) + 1);
    QImage image = reader.read();
    if (image.isNull())
        return refuse(QStringLiteral("%1 is no picture: %2").arg(resolved, reader.errorString()));
    const QImage::Format sixteen = SixteenBitFormat(data);
    if (sixteen != QImage::Format_Invalid)
        image.convertTo(sixteen);
    return image;
}

} // namespace controls
