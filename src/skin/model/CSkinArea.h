#pragma once

#include "skin/model/CSkinItem.h"

#include <QRect>
#include <QString>

class QWidget;

namespace skin
{

// A named rectangle of a skin in the window's client coordinates; with a
// link, a click in it opens the link and the pointer over it is a hand.
class CSkinArea : public CSkinItem
{
public:
    // Opens the link with the desktop's handler for its scheme (a web
    // browser for http and https, the file's application for file URLs). No
    // command line is built from the stored value. Nothing without a link.
    // Returns whether the desktop accepted it.
    bool OpenLink() const;

    QRect rect;
    bool active = true; // false after a reset for reload until loaded again
    QString link;       // absolute URL, made by the loader
    bool hasLink = false;
    const QWidget *window = nullptr; // the window whose load placed it, in its client coordinates
};

} // namespace skin
