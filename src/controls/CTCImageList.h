#pragma once

#include <QImage>
#include <QList>

class QPainter;
class QPoint;

namespace controls
{

// Pictures of one size cut from a bitmap strip, each with its transparency:
// the digit and unit pictures of the speed gauge.
class CTCImageList
{
public:
    // Replaces the list by the cells of `bitmap`, left to right, each
    // `cellWidth` x `cellHeight` from the top of the strip; pixels of
    // `maskColour` (compared as RegionFromBitmap does) become transparent. A
    // strip lower than a cell leaves the rest of each cell transparent; a
    // partial cell at the right end is dropped. False, with an empty list, for
    // a null bitmap, a cell size below 1 or a strip narrower than one cell.
    bool BuildFromBitmap(const QImage &bitmap, int cellWidth, int cellHeight, QRgb maskColour);

    int GetImageCount() const { return static_cast<int>(m_cells.size()); }
    QSize CellSize() const { return m_cellSize; }
    // Cell `index` (premultiplied ARGB), or a null image out of range.
    QImage Image(int index) const;
    // Draws cell `index` with its top-left corner at `topLeft`; nothing when
    // out of range.
    void Draw(QPainter &painter, int index, const QPoint &topLeft) const;

private:
    QList<QImage> m_cells;
    QSize m_cellSize;
};

} // namespace controls
