#pragma once

#include <QRectF>
#include <QSize>

namespace reports
{

// Where a picture of `pixels` goes inside `box` (points), keeping its aspect
// ratio, one point in from the box's left and top edges: with w and h the
// box's size less 2 points, a box wider than `threshold` (w / h above it) gets
// the picture at height h, any other box at width w. When the other side would
// then stick out of the box, the picture is fitted to that side instead, so it
// never covers the cells around the box. Empty when the box has no room or
// the picture no size.
QRectF FitPicture(const QRectF &box, const QSize &pixels, double threshold);

} // namespace reports
