#pragma once

#include "skin/widgets/SkinWindowInfo.h"

#include <QRect>
#include <QStringView>

class CXmlNode;

namespace skin
{

class CSkin;
class CSkinDialog;

// One run of the skin loader: fills a CSkin's model and a window from a skin
// description, and the window settings from its root element.
class CSkinLoader
{
public:
    CSkinLoader(CSkin &skin, CSkinDialog &window, SkinWindowInfo &info);

    // Parses `text` and loads what the parser made of it; false when it made
    // no element.
    bool Load(QStringView text);

private:
    CSkin &m_skin;
    CSkinDialog &m_window;
    SkinWindowInfo &m_info;
};

} // namespace skin
