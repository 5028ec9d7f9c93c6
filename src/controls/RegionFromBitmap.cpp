#include "controls/RegionFromBitmap.h"

#include <QColor>
#include <QList>
#include <QRect>

#include <array>
#include <cstring>

namespace controls
{

namespace
{

// True when every pixel of an image with an alpha channel has alpha 0, so
// that alpha carries no shape.
bool AlphaAllZero(const QImage &argb)
{
    for (int y = 0; y < argb.height(); ++y) {
        const uchar *line = argb.constScanLine(y);
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(reinterpret_cast<const QRgb *>(line)[x]) != 0)
                return false;
        }
    }
    return true;
}

// Collects the opaque runs of each row, top row first, left to right;
// opaque(line, x) tests pixel x of a scan line. A row whose runs equal those
// of the row above extends their rectangles down, so that the rectangles come
// out y-x banded and coalesced as QRegion keeps its own (regions built here
// compare equal to the same shape built otherwise).
template <typename Opaque> QRegion CollectRuns(const QImage &image, Opaque opaque)
{
    const int width = image.width();
    QList<QRect> rects;
    rects.reserve(image.height());
    QList<QRect> row;
    qsizetype previousStart = 0; // first rectangle of the band above
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        row.clear();
        int x = 0;
        while (x < width) {
            while (x < width && !opaque(line, x))
                ++x;
            const int start = x;
            while (x < width && opaque(line, x))
                ++x;
            if (x > start)
                row.append(QRect(start, y, x - start, 1));
        }
        const qsizetype previousCount = rects.size() - previousStart;
        bool same = !row.isEmpty() && previousCount == row.size() && rects.last().bottom() == y - 1;
        for (qsizetype i = 0; same && i < row.size(); ++i)
            same = rects[previousStart + i].left() == row[i].left() &&
                   rects[previousStart + i].right() == row[i].right();
        if (same) {
            for (qsizetype i = 0; i < row.size(); ++i)
                rects[previousStart + i].setBottom(y);
        } else if (!row.isEmpty()) {
            previousStart = rects.size();
            rects.append(row);
        }
    }
    QRegion region;
    if (!rects.isEmpty())
        region.setRects(rects.constData(), static_cast<int>(rects.size()));
    return region;
}

QRgb PixelOf(const uchar *line, int x)
{
    return reinterpret_cast<const QRgb *>(line)[x];
}

QRegion FromIndexed(const QImage &image, QRgb transparent)
{
    // One answer per table entry; an index beyond the table counts as opaque.
    std::array<bool, 256> opaque;
    opaque.fill(true);
    const QList<QRgb> table = image.colorTable();
    for (int i = 0; i < table.size() && i < 256; ++i)
        opaque[i] = qAlpha(table[i]) != 0 && (table[i] & RGB_MASK) != (transparent & RGB_MASK);
    switch (image.format()) {
    case QImage::Format_Mono: // most significant bit first
        return CollectRuns(
            image, [&](const uchar *line, int x) { return opaque[(line[x >> 3] >> (7 - (x & 7))) & 1]; });
    case QImage::Format_MonoLSB:
        return CollectRuns(image,
                           [&](const uchar *line, int x) { return opaque[(line[x >> 3] >> (x & 7)) & 1]; });
    default:
        return CollectRuns(image, [&](const uchar *line, int x) { return opaque[line[x]]; });
    }
}

QRegion FromAlpha(const QImage &source, QRgb transparent)
{
    const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
    const bool useAlpha = !AlphaAllZero(argb);
    return CollectRuns(argb, [&](const uchar *line, int x) {
        const QRgb pixel = PixelOf(line, x);
        if (useAlpha && qAlpha(pixel) == 0)
            return false;
        return (pixel & RGB_MASK) != (transparent & RGB_MASK);
    });
}

// Formats of 8, 16 or 24 bits per pixel without alpha: the colour is put into
// the image's own format once and compared with each pixel as stored, so that
// a 16-bit bitmap drops every pixel whose 5-6-5 value equals the colour's.
QRegion FromPacked(const QImage &image, QRgb transparent)
{
    QImage one(1, 1, image.format());
    one.fill(QColor::fromRgb(transparent | ~RGB_MASK));
    const uchar *key = one.constScanLine(0);
    switch (image.depth()) {
    case 8:
        return CollectRuns(image, [&](const uchar *line, int x) { return line[x] != key[0]; });
    case 16: {
        quint16 key16;
        std::memcpy(&key16, key, sizeof key16);
        return CollectRuns(image, [&](const uchar *line, int x) {
            quint16 pixel;
            std::memcpy(&pixel, line + 2 * x, sizeof pixel);
            return pixel != key16;
        });
    }
    default:
        return CollectRuns(image,
                           [&](const uchar *line, int x) { return std::memcmp(line + 3 * x, key, 3) != 0; });
    }
}

QRegion FromRgb32(const QImage &source, QRgb transparent)
{
    const QImage rgb = source.convertToFormat(QImage::Format_RGB32);
    return CollectRuns(rgb, [&](const uchar *line, int x) {
        return (PixelOf(line, x) & RGB_MASK) != (transparent & RGB_MASK);
    });
}

} // namespace

QRegion RegionFromBitmap(const QImage &image, QRgb transparent)
{
    if (image.isNull())
        return {};
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
        return FromIndexed(image, transparent);
    default:
        break;
    }
    if (image.hasAlphaChannel())
        return FromAlpha(image, transparent);
    if (image.depth() == 8 || image.depth() == 16 || image.depth() == 24)
        return FromPacked(image, transparent);
    return FromRgb32(image, transparent);
}

} // namespace controls
