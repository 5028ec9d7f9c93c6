#pragma once

#include <QRect>
#include <QString>

#include <optional>

namespace app
{

// The main window's place and size as the "\Window\Geometry" setting keeps
// it: "X Y WIDTH HEIGHT".
QString WindowGeometryText(const QRect &geometry);
// The rectangle of such a text; none when it is not four integers with a
// positive width and height.
std::optional<QRect> ParseWindowGeometry(const QString &text);

// Where a window kept at `stored` opens on a screen whose free area is
// `available`: no smaller than `minimum`, no larger than the free area
// (unless `minimum` is), and moved inside it where it would hang out (a
// screen that became smaller, a window dragged half off).
QRect PlaceOnScreen(const QRect &stored, const QRect &available, const QSize &minimum);

} // namespace app
