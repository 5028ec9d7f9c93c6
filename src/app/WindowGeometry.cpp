/*
 * Writes a window rectangle as four numbers with spaces between them, reads such a text back, and
 * fits a stored rectangle to the screen area at hand. The parser accepts what the writer produces
 * as long as width and height are above zero.
 */
#include "app/WindowGeometry.h"

#include <QStringList>

#include <algorithm>

namespace app
{

QString WindowGeometryText(const QRect &geometry)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(geometry.x())
        .arg(geometry.y())
        .arg(geometry.width())
        .arg(geometry.height());
}

std::optional<QRect> ParseWindowGeometry(const QString &text)
{
    const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return std::nullopt;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (values[2] <= 0 || values[3] <= 0)
        return std::nullopt;
    return QRect(values[0], values[1], values[2], values[3]);
}

QRect PlaceOnScreen(const QRect &stored, const QRect &available, const QSize &minimum)
{
    // The minimum comes last and so wins: 1000 stored, 800 available and a minimum of 900 give
    // 900.
    const QSize size = stored.size().boundedTo(available.size()).expandedTo(minimum);
    QRect placed(stored.topLeft(), size);
    // Right and bottom first, so that a window larger than the screen keeps
    // its top-left corner (and its title bar) on it.
    if (placed.right() > available.right())
        placed.moveRight(available.right());
    if (placed.bottom() > available.bottom())
        placed.moveBottom(available.bottom());
    // With a free area from 0 to 799 and a width of 900, moveRight has put the left edge at -100;
    // this brings it back to 0.
    placed.moveLeft(std::max(placed.left(), available.left()));
    placed.moveTop(std::max(placed.top(), available.top()));
    return placed;
}

} // namespace app
