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
    // "resizable": the window may grow beyond its rectangle's size; its
    // elements follow it as their anchors say.
    bool resizable = false;
    // "stretch": the columns and rows of the background bitmap that grow
    // with the window (left, top, right, bottom, in bitmap pixels); the
    // parts before and after them keep their size. Empty: the bitmap is
    // drawn at its own size.
    QRect stretch;
};

} // namespace skin
