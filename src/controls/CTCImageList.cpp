/*
 * Cuts a horizontal strip into equal cells, paints each one through a clip region from
 * RegionFromBitmap() onto a transparent image, and keeps the results for lookup or drawing by
 * index.
 */
#include "controls/CTCImageList.h"

#include "controls/RegionFromBitmap.h"

#include <QPainter>

namespace controls
{

bool CTCImageList::BuildFromBitmap(const QImage &bitmap, int cellWidth, int cellHeight, QRgb maskColour)
{
    m_cells.clear();
    m_cellSize = QSize();
    if (bitmap.isNull() || cellWidth < 1 || cellHeight < 1 || bitmap.width() < cellWidth)
        return false;
    m_cellSize = QSize(cellWidth, cellHeight);
    // Integer division drops a partial cell: a 25-pixel strip with 10-pixel cells gives 2.
    const int count = bitmap.width() / cellWidth;
    m_cells.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The height stops at the strip's own, since copy() would fill rows below it with pixels
        // of its own.
        const QImage source = bitmap.copy(i * cellWidth, 0, cellWidth, qMin(cellHeight, bitmap.height()));
        QImage cell(m_cellSize, QImage::Format_ARGB32_Premultiplied);
        cell.fill(Qt::transparent);
        QPainter painter(&cell);
        painter.setClipRegion(RegionFromBitmap(source, maskColour));
        painter.drawImage(0, 0, source);
        painter.end();
        m_cells.append(cell);
    }
    return true;
}

QImage CTCImageList::Image(int index) const
{
    return index >= 0 && index < m_cells.size() ? m_cells[index] : QImage();
}

void CTCImageList::Draw(QPainter &painter, int index, const QPoint &topLeft) const
{
    if (index >= 0 && index < m_cells.size())
        painter.drawImage(topLeft, m_cells[index]);
}

} // namespace controls
