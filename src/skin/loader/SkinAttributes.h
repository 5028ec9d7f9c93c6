#pragma once

#include "skin/model/CSkinLayout.h"

#include <QRect>
#include <QString>
#include <QStringView>

namespace skin
{

// The value syntax of skin attributes. Each reader takes the value as the
// document gives it (nullptr: the attribute is absent) and, when `problem` is
// given, says there what it had to skip or guess (empty when the value is
// well formed); the result is what the loader uses either way.

// Decimal number with optional leading white space and sign, read up to the
// first character that is not a digit (values beyond the int range are
// limited to it). Absent or empty: `fallback`. A value without digits is 0.
int ParseInteger(const QString *value, int fallback, QString *problem = nullptr);

// "width" or "height": a value holding "%" anywhere is the whole parent
// extent; a negative number is added to the parent extent; absent or empty
// is 0.
int ParseSize(const QString *value, int parentExtent, QString *problem = nullptr);

// "#RRGGBB" as 0xRRGGBB: the first character is not examined, characters 2-3,
// 4-5 and 6-7 are the components, each read as far as it has hexadecimal
// digits; missing digits count as 0. Absent or empty: `fallback`.
unsigned ParseColour(const QString *value, unsigned fallback, QString *problem = nullptr);

// True only for "true" in any letter case.
bool ParseBoolean(const QString *value, QString *problem = nullptr);

enum class HAlign { Left, Centre, Right };
enum class VAlign { Top, Middle, Bottom };
struct Alignment {
    HAlign horizontal = HAlign::Left;
    VAlign vertical = VAlign::Top;
};

// "align" and "textalign", searched for substrings, case-sensitive:
// "center", else "right", else left; "middle", else "bottom", else top.
Alignment ParseAlignment(const QString *value, QString *problem = nullptr);

// The rectangle of an element: w x h at (x, y) from the parent's left, centre
// or right and top, middle or bottom edge. Halving truncates toward zero.
QRect PlaceRect(const Alignment &alignment, int x, int y, int width, int height, const QRect &parent);

// "anchor": the edges an element keeps its distance to, as words among
// "left", "right", "top" and "bottom" separated by spaces or commas. Without
// "right" an element keeps to the left, without "bottom" to the top; absent
// or empty: left and top.
Anchors ParseAnchors(const QString *value, QString *problem = nullptr);

// True when `value` is a URL with a scheme of two or more characters
// ("http://...", "mailto:..."), not a file path ("C:\\x", "pages/a.html").
bool IsUrl(QStringView value);

} // namespace skin
