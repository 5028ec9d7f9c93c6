#include "skin/widgets/CSkinLoader.h"

#include "skin/CXmlNode.h"
#include "skin/widgets/CSkin.h"
#include "skin/widgets/CSkinDialog.h"

namespace skin
{

CSkinLoader::CSkinLoader(CSkin &skin, CSkinDialog &window, SkinWindowInfo &info)
    : m_skin(skin), m_window(window), m_info(info)
{
}

bool CSkinLoader::Load(QStringView text)
{
    CXmlNode root;
    CXmlParseState state;
    root.Parse(text, state);
    return !root.Name().isEmpty();
}

} // namespace skin
