#pragma once

#include <QImage>
#include <QRegion>

namespace controls
{

// The shape of a bitmap without one colour: every pixel that is not of the
// colour `transparent` (its alpha byte is ignored) belongs to the region, one
// rectangle per run of such pixels in a row. The colour is compared in the
// image's own pixel format, as the bitmap stores it: indexed images (1, 4 and
// 8 bits per pixel as loaded from BMP) by the colour of each pixel's table
// entry, 16-bit images in their 5-6-5 or 5-5-5 form, deeper images by red,
// green and blue. A pixel whose alpha is 0 is never part of the region, unless
// the whole image has alpha 0 (a 32-bit bitmap that left its alpha bytes
// unused). A null image gives an empty region.
QRegion RegionFromBitmap(const QImage &image, QRgb transparent);

} // namespace controls
