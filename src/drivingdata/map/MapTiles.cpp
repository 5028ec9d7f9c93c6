#include "drivingdata/map/MapTiles.h"

#include "drivingdata/map/TileSchemeHandler.h"
#include "drivingdata/map/WebSchemes.h"

#include <QCoreApplication>
#include <QWebEngineProfile>

namespace drivingdata
{

namespace
{

TileSettings &Current()
{
    static TileSettings settings;
    return settings;
}

} // namespace

const TileSettings &CurrentTileSettings()
{
    return Current();
}

void SetTileSettings(const TileSettings &settings)
{
    Current() = settings;
    // The maps of the default profile take them at once. Before the first
    // web view the web engine is not asked (that would start it): its
    // handlers read the settings when they are made.
    if (QCoreApplication::instance() && WebSchemesInstalled()) {
        if (QWebEngineProfile *profile = QWebEngineProfile::defaultProfile();
            profile && profile->urlSchemeHandler(kTileScheme))
            TileSchemeHandler::Of(profile).Configure(settings);
    }
}

} // namespace drivingdata
