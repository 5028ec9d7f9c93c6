#include "controls/BitmapFile.h"

#include "platform/CaseInsensitivePath.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>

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
    if (data.size() < kBmpGreenMask + 4 || !data.startsWith("BM"))
        return QImage::Format_Invalid;
    if (ReadLe<quint32>(data, kBmpInfoSize) < 40 || ReadLe<quint16>(data, kBmpBitCount) != 16)
        return QImage::Format_Invalid;
    const quint32 compression = ReadLe<quint32>(data, kBmpCompression);
    if (compression == kBiRgb)
        return QImage::Format_RGB555;
    if (compression != kBiBitfields && compression != kBiAlphaBitfields)
        return QImage::Format_Invalid;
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

QImage LoadBitmapFile(const QString &path)
{
    QString resolved = path;
    if (!QFileInfo::exists(path))
        resolved = platform::ResolveCaseInsensitive(
            QDir::isAbsolutePath(path) ? QStringLiteral("/") : QString(), path);
    QFile file(resolved);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    const QImage::Format sixteen = SixteenBitFormat(data);
    if (sixteen != QImage::Format_Invalid)
        image.convertTo(sixteen);
    return image;
}

} // namespace controls
