#include "drivingdata/map/WebSchemes.h"

#include "drivingdata/map/TileSchemeHandler.h"
#include "drivingdata/map/WrittenPages.h"

#include <QWebEngineProfile>
#include <QWebEngineUrlScheme>

namespace drivingdata
{

namespace
{

void RegisterOnce(const char *name)
{
    if (!QWebEngineUrlScheme::schemeByName(name).name().isEmpty())
        return;
    QWebEngineUrlScheme scheme(name);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Secure, so that a page of one scheme may show images of the other
    // without counting as mixed content; neither reaches local files.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

} // namespace

void RegisterWebSchemes()
{
    RegisterOnce(kPageScheme);
    RegisterOnce(kTileScheme);
}

// The engine reads the registered schemes when it starts, which may be as
// early as the application object: registering from main would be too easy
// to forget in one of the programs.
Q_CONSTRUCTOR_FUNCTION(RegisterWebSchemes)

namespace
{

// Whether any profile has the handlers. Asking a profile for them would
// start the web engine.
bool g_installed = false;

} // namespace

bool WebSchemesInstalled()
{
    return g_installed;
}

void InstallWebSchemes(QWebEngineProfile *profile)
{
    g_installed = true;
    if (!profile->urlSchemeHandler(kPageScheme))
        profile->installUrlSchemeHandler(kPageScheme, new WrittenPages(profile));
    if (!profile->urlSchemeHandler(kTileScheme))
        profile->installUrlSchemeHandler(kTileScheme, new TileSchemeHandler(profile));
}

} // namespace drivingdata
