#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

namespace controls
{

// `bitmap` made `size` large by stretching only its columns and rows inside
// `band`: what lies before the band stays at the top-left, what lies after
// it moves to the right and bottom edges at its own size, and the corners
// keep their pixels. Pixels are repeated, never blended, so that a key
// colour stays exact. The bitmap as it is when `band` is empty or does not
// lie inside it, or when `size` is not larger in either direction (a
// direction that is not larger keeps its own size).
QImage StretchBitmap(const QImage &bitmap, const QRect &band, const QSize &size);

} // namespace controls
