#pragma once

#include <QPointF>
#include <QRectF>

namespace playback
{

// The part of a picture a view shows when the user zooms into it: a
// rectangle in fractions of the picture's width and height, the whole
// picture (0, 0, 1, 1) unzoomed. It keeps its aspect and stays inside the
// picture.
class CViewZoom
{
public:
    static constexpr double kMaxFactor = 8.0;

    QRectF Source() const { return m_source; }
    double Factor() const { return 1.0 / m_source.width(); }
    bool IsZoomed() const { return m_source.width() < 1.0; }

    // Magnifies by `factor` (below 1: less) around `at`, a point of the view
    // in fractions of its size: what lies under `at` stays under it. The
    // magnification stays between 1 and kMaxFactor. True when it changed.
    bool ZoomAt(const QPointF &at, double factor);
    // Moves the shown part by a drag of `delta`, in fractions of the view's
    // size: the picture follows the pointer. True when it changed.
    bool Pan(const QPointF &delta);
    // The whole picture again. True when it changed.
    bool Reset();

private:
    bool SetSource(const QRectF &source);

    QRectF m_source{0.0, 0.0, 1.0, 1.0};
};

} // namespace playback
