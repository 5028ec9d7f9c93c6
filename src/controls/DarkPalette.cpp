/*
 * Overwrites the listed roles of a palette passed by value with fixed dark colours, group by
 * group, and returns the result, so the caller's own palette stays unchanged and roles not listed
 * keep their incoming colours.
 */
#include "controls/DarkPalette.h"

namespace controls
{

QPalette DarkPalette(QPalette palette)
{
    // The skin's palette: window, panels, raised parts, outlines, text,
    // secondary and disabled text, accent.
    const QColor window(0x1C, 0x1F, 0x24), panel(0x26, 0x2A, 0x31), raised(0x34, 0x3A, 0x43);
    const QColor outline(0x3E, 0x44, 0x4E), text(0xF2, 0xF4, 0xF7), secondary(0xA7, 0xAF, 0xBA);
    const QColor disabled(0x5C, 0x63, 0x70), accent(0x3D, 0x9B, 0xFF);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Only the Disabled group gets the dimmed ink; Active and Inactive match, so losing focus
        // changes no colour set here.
        const QColor ink = group == QPalette::Disabled ? disabled : text;
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, ink);
        palette.setColor(group, QPalette::Base, panel);
        palette.setColor(group, QPalette::AlternateBase, raised);
        palette.setColor(group, QPalette::Text, ink);
        palette.setColor(group, QPalette::PlaceholderText,
                         group == QPalette::Disabled ? disabled : secondary);
        palette.setColor(group, QPalette::Button, raised);
        palette.setColor(group, QPalette::ButtonText, ink);
        palette.setColor(group, QPalette::BrightText, Qt::white);
        // A disabled selection falls back to the outline grey, on which the undimmed
        // HighlightedText still reads.
        palette.setColor(group, QPalette::Highlight, group == QPalette::Disabled ? outline : accent);
        palette.setColor(group, QPalette::HighlightedText, text);
        palette.setColor(group, QPalette::Link, accent);
        // The accent's blue is already 255, so lighter(120) cannot brighten it; Qt takes the
        // overflow from the saturation instead, about 76% down to 56%, giving a paler blue.
        palette.setColor(group, QPalette::LinkVisited, accent.lighter(120));
        palette.setColor(group, QPalette::ToolTipBase, panel);
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::Light, raised.lighter(130));
        palette.setColor(group, QPalette::Midlight, outline);
        palette.setColor(group, QPalette::Mid, panel);
        // Dividing the brightness by 1.3 takes the window's 36 to about 28, keeping shaded edges
        // below the background.
        palette.setColor(group, QPalette::Dark, window.darker(130));
        palette.setColor(group, QPalette::Shadow, Qt::black);
    }
    return palette;
}

} // namespace controls
