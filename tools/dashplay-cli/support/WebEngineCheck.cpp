/*
 * Tells a command whether a skin will start the web engine, by searching its parsed document for a
 * map control, and whether the engine can start under the current user.
 */
#include "support/WebEngineCheck.h"

#include "skin/model/ControlKind.h"
#include "skin/xml/CXmlNode.h"

#include <QtGlobal>

#include <unistd.h>

namespace cli
{

namespace
{

// Tests the element itself, then its descendants depth first, stopping at the first map.
bool HoldsMap(const CXmlNode &element)
{
    if (element.Name() == u"control" &&
        skin::KindFromKeyword(element.AttributeText(u"type")) == skin::kKindMap)
        return true;
    for (const auto &child : element.Children())
        if (HoldsMap(*child))
            return true;
    return false;
}

} // namespace

QString WebEngineStartProblem(const QString &command)
{
    // The effective user decides, and a variable set to an empty string counts as unset.
    if (::geteuid() != 0 || !qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        return {};
    return QStringLiteral(
               "%1: the web engine does not run as root with its sandbox; run as another user, or set "
               "QTWEBENGINE_DISABLE_SANDBOX=1 if you accept that")
        .arg(command);
}

bool SkinDocumentNeedsWebEngine(QStringView document)
{
    CXmlNode root;
    CXmlParseState state;
    root.Parse(document, state);
    return HoldsMap(root);
}

} // namespace cli
