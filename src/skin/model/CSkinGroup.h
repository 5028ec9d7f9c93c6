#pragma once

#include <QImage>
#include <QRect>
#include <QString>

class QWidget;

class QWidget;

namespace skin
{

// A nested rectangle of a skin: the parent rectangle of what it holds, and a
// background the dialog paints (a colour filling it, a bitmap centred in it).
struct CSkinGroup {
    QRect rect;
    QString source;          // bitmap path as the skin gives it
    unsigned backColour = 0; // 0xRRGGBB
    bool hasSource = false;
    bool hasBackColour = false;
    QImage bitmap;                   // the source as loaded; null when it did not load
    const QWidget *window = nullptr; // the window whose load placed it
};

} // namespace skin
