#pragma once

#include <QRect>
#include <QString>

namespace skin
{

// What a skin's root element says about its window; each skinned dialog
// keeps one and applies it after a load.
struct SkinWindowInfo {
    QString backgroundSource;              // background bitmap path; empty: none
    unsigned transparentColour = 0xFF00FF; // 0xRRGGBB cut out of the window's shape
    unsigned backgroundColour = 0x000000;  // 0xRRGGBB filling the whole window
    bool hasTransparentColour = false;
    bool hasBackgroundColour = false;
    QRect rect; // window rectangle against the monitor; its size sizes the window
    bool border = false;
};

} // namespace skin
