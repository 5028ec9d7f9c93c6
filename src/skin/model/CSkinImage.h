#pragma once

#include "skin/model/CSkinItem.h"

#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QString>

class QWidget;

namespace skin
{

// A bitmap that the skinned dialog draws on its background, unscaled from
// the bitmap's top-left corner into its rectangle.
class CSkinImage : public CSkinItem
{
public:
    // The bitmap as it is drawn: with transparency on, without the pixels of
    // the transparent colour (compared as the bitmap stores it).
    const QPixmap &Picture() const;
    // Replaces the bitmap (a null image releases it).
    void SetBitmap(const QImage &bitmap);
    const QImage &Bitmap() const { return m_bitmap; }

    bool valid = true;    // false after a reset for reload until loaded again
    bool visible = false; // drawn at all
    QString source;       // the image file path as the skin gives it
    bool autoSize = false;
    QRect rect;
    bool transparent = false;
    unsigned transparentColour = 0xFF00FF; // 0xRRGGBB
    const QWidget *window = nullptr;       // the window whose load placed it, in its client coordinates

private:
    QImage m_bitmap;
    mutable QPixmap m_picture; // made on first use after a change
    mutable bool m_pictureMade = false;
    mutable bool m_pictureTransparent = false;
    mutable unsigned m_pictureColour = 0;
};

} // namespace skin
