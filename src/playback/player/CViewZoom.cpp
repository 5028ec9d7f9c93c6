/*
 * Turns zooms, drags and resets into a new shown rectangle, each stored through one function that
 * keeps it inside the picture and reports whether it changed.
 */
#include "playback/player/CViewZoom.h"

#include <algorithm>

namespace playback
{

bool CViewZoom::SetSource(const QRectF &wanted)
{
    QRectF source = wanted;
    // Width and height must not exceed 1, or the clamp's upper bound would drop below 0.
    source.moveLeft(std::clamp(source.left(), 0.0, 1.0 - source.width()));
    source.moveTop(std::clamp(source.top(), 0.0, 1.0 - source.height()));
    if (source == m_source)
        return false;
    m_source = source;
    return true;
}

bool CViewZoom::ZoomAt(const QPointF &at, double factor)
{
    if (!(factor > 0.0))
        return false;
    const double magnification = std::clamp(Factor() * factor, 1.0, kMaxFactor);
    const double side = 1.0 / magnification;
    const QPointF under = m_source.topLeft() + QPointF(at.x() * m_source.width(), at.y() * m_source.height());
    // Doubling at (0.5, 0.5) from the whole picture gives side 0.5 and left edge 0.5 - 0.25 =
    // 0.25.
    return SetSource(QRectF(under.x() - at.x() * side, under.y() - at.y() * side, side, side));
}

bool CViewZoom::Pan(const QPointF &delta)
{
    return SetSource(m_source.translated(-delta.x() * m_source.width(), -delta.y() * m_source.height()));
}

bool CViewZoom::Reset()
{
    return SetSource(QRectF(0.0, 0.0, 1.0, 1.0));
}

} // namespace playback
