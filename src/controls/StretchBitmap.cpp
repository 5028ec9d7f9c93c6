/*
 * Cuts the bitmap into three by three pieces and draws each into a larger image whose middle
 * column and row take up the added size; SpansOf works out the cuts for one direction at a time.
 */
#include "controls/StretchBitmap.h"

#include <QPainter>

#include <array>

namespace controls
{

namespace
{

// The three spans (start, length) of one direction: before the band, the
// band, after it; at the bitmap's size and at the target's.
struct Spans {
    std::array<int, 3> from;
    std::array<int, 3> fromLength;
    std::array<int, 3> to;
    std::array<int, 3> toLength;
};

Spans SpansOf(int start, int length, int total, int target)
{
    const int after = total - start - length;
    // With start 10, length 4, total 30 and target 50, after is 16 and grown is 24, so the target
    // spans are 10, 24 and 16 long. For target 20 the max keeps grown at 4, and the direction
    // stays 30.
    const int grown = std::max(length, target - start - after);
    return Spans{
        {0, start, start + length}, {start, length, after}, {0, start, start + grown}, {start, grown, after}};
}

} // namespace

QImage StretchBitmap(const QImage &bitmap, const QRect &band, const QSize &size)
{
    if (bitmap.isNull() || band.isEmpty() || !bitmap.rect().contains(band))
        return bitmap;
    if (size.width() <= bitmap.width() && size.height() <= bitmap.height())
        return bitmap;
    const Spans x = SpansOf(band.left(), band.width(), bitmap.width(), size.width());
    const Spans y = SpansOf(band.top(), band.height(), bitmap.height(), size.height());
    QImage result(x.to[2] + x.toLength[2], y.to[2] + y.toLength[2], bitmap.format());
    result.fill(Qt::transparent);
    QPainter painter(&result);
    // Source mode writes alpha as it is instead of blending it with the cleared image.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (size_t row = 0; row < 3; ++row)
        for (size_t column = 0; column < 3; ++column) {
            const QRect from(x.from[column], y.from[row], x.fromLength[column], y.fromLength[row]);
            const QRect to(x.to[column], y.to[row], x.toLength[column], y.toLength[row]);
            // A band touching an edge has a span of length 0 there, which leaves nothing to draw.
            if (!from.isEmpty() && !to.isEmpty())
                painter.drawImage(to, bitmap, from);
        }
    return result;
}

} // namespace controls
