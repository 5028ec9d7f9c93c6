#pragma once

#include <QImage>
#include <QString>

namespace controls
{

// Loads a skin bitmap file (BMP, PNG or any format Qt reads, chosen by the
// file's content). When no file has the path as written, a file whose names
// differ only in case is taken (skins come from case-blind file systems, and
// '\\' separates names too). A 16-bit BMP keeps its 5-6-5 or 5-5-5 pixel
// format in the image (Qt would widen it to 32 bits), so that a transparent
// colour is matched in the form the file stores it. Only a regular file is
// read (a pipe or a device named instead is refused before a byte is read),
// and a picture larger than kMaxBitmapFileBytes, or whose header gives more
// than kMaxBitmapSide pixels a side, or that would take more than
// `maxDecodedBytes` decoded, is refused before it is decoded. A null image
// when nothing loads; `error`, when given, then says why.
inline constexpr qint64 kMaxBitmapFileBytes = 64 << 20;
inline constexpr int kMaxBitmapSide = 16384;
inline constexpr qint64 kMaxBitmapDecodedBytes = qint64(512) << 20;

QImage LoadBitmapFile(const QString &path, QString *error = nullptr,
                      qint64 maxDecodedBytes = kMaxBitmapDecodedBytes);

// How many bytes a picture of `size` in the reader's format takes decoded
// (4 a pixel where the reader does not say).
qint64 DecodedBytes(QSize size, QImage::Format format);

} // namespace controls
