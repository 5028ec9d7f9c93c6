#pragma once

#include <QImage>
#include <QString>

namespace controls
{

// Loads a skin bitmap file (BMP, PNG or any format Qt reads, chosen by the
// file's content). When no file has the path as written, a file whose name
// differs only in case is taken, since skins were made on case-blind file
// systems. A 16-bit BMP keeps its 5-6-5 or 5-5-5 pixel format in the image
// (Qt would widen it to 32 bits), so that a transparent colour is matched in
// the form the file stores it. A null image when nothing loads.
QImage LoadBitmapFile(const QString &path);

// The path of an existing file or folder that matches `path` with each name
// compared without case where the exact name does not exist; `path` itself
// when nothing matches.
QString ResolvePathCase(const QString &path);

} // namespace controls
