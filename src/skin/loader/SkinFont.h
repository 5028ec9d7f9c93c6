#pragma once

#include <QFont>
#include <QString>

namespace skin
{

// The font a skin names: `face` first, then a face with Hangul and CJK
// glyphs for texts the face cannot show or when the face is not installed.
// `height` in pixels: positive is the cell height (ascent plus descent),
// negative the character height, 0 the default of 12. `weight` on the
// 1-1000 scale (400 normal, 700 bold).
QFont MakeSkinFont(const QString &face, int height, int weight, bool italic = false);

// What an empty skinned dialog starts with: 9 points at 96 dots per inch,
// normal weight, Dotum with the fallback above.
QFont DefaultDialogFont();

} // namespace skin
