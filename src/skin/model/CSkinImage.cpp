#include "skin/model/CSkinImage.h"

#include "controls/RegionFromBitmap.h"

#include <QPainter>

namespace skin
{

void CSkinImage::SetBitmap(const QImage &bitmap)
{
    m_bitmap = bitmap;
    m_pictureMade = false;
    m_picture = QPixmap();
}

const QPixmap &CSkinImage::Picture() const
{
    if (m_pictureMade && m_pictureTransparent == transparent && m_pictureColour == transparentColour)
        return m_picture;
    m_pictureMade = true;
    m_pictureTransparent = transparent;
    m_pictureColour = transparentColour;
    if (m_bitmap.isNull()) {
        m_picture = QPixmap();
        return m_picture;
    }
    if (!transparent) {
        m_picture = QPixmap::fromImage(m_bitmap);
        return m_picture;
    }
    // The shape helper compares the colour as the file stores it (16-bit
    // and indexed bitmaps included), so the cut-out matches the window shape
    // and the buttons.
    QImage masked(m_bitmap.size(), QImage::Format_ARGB32_Premultiplied);
    masked.fill(Qt::transparent);
    QPainter painter(&masked);
    painter.setClipRegion(controls::RegionFromBitmap(m_bitmap, 0xFF000000u | transparentColour));
    painter.drawImage(0, 0, m_bitmap);
    painter.end();
    m_picture = QPixmap::fromImage(masked);
    return m_picture;
}

} // namespace skin
