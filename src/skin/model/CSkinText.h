#pragma once

#include "skin/model/CSkinItem.h"

#include <QRect>
#include <QString>

namespace skin
{

// A named string of a skin: window titles, labels that code sets, message
// texts and their captions, file filters. Nothing draws it; its rectangle
// and font are kept as loaded.
class CSkinText : public CSkinItem
{
public:
    // Stores `loaded`, each backslash followed by "n" becoming a line feed.
    void SetText(const QString &loaded);

    QString text;
    QRect rect;
    QString fontFace;
    int fontSize = 0;
};

} // namespace skin
