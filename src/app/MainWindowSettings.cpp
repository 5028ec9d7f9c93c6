/*
 * Ties each stored setting to the field of MainWindowSettings that holds it. The registry is given
 * the addresses of the fields, so one call covers both the reading now and the writing when the
 * registry goes. After the binding the volume is brought into range, the one value adjusted here.
 */
#include "app/MainWindowSettings.h"

#include "app/CAppRegistry.h"

namespace app
{

void BindMainWindowSettings(CAppRegistry &registry, MainWindowSettings &settings)
{
    registry.BindValue(QStringLiteral("\\Model"), &settings.model);
    registry.BindValue(QStringLiteral("\\Skin"), &settings.skinPack);
    registry.BindValue(QStringLiteral("\\Version"), &settings.version);
    registry.BindValue(QStringLiteral("\\LastOpen"), &settings.lastFolder);
    registry.BindValue(QStringLiteral("\\UsePulse"), &settings.usePulse);
    registry.BindValue(QStringLiteral("\\Signature"), &settings.signature);
    registry.BindValue(QStringLiteral("\\AddressUrl"), &settings.addressUrl);
    registry.BindValue(QStringLiteral("\\TsaUrl"), &settings.tsaUrl);
    registry.BindValue(QStringLiteral("\\TripGap"), &settings.tripGapSeconds);
    // Fields of the nested structs are bound by address as well, so the settings object must stay
    // where it is: a copy made later would not be the one the registry writes through.
    registry.BindValue(QStringLiteral("\\TileUrl"), &settings.tiles.url);
    registry.BindValue(QStringLiteral("\\TileAttribution"), &settings.tiles.attribution);
    registry.BindValue(QStringLiteral("\\TileSource"), &settings.tiles.source);
    registry.BindValue(QStringLiteral("\\TileContact"), &settings.tiles.contact);
    registry.BindValue(QStringLiteral("\\TileCacheMB"), &settings.tiles.cacheMb);
    registry.BindValue(QStringLiteral("\\RepairCacheMB"), &settings.repairCacheMB);
    SkinNames &skins = settings.skins;
    registry.BindValue(QStringLiteral("\\Xml\\Viewer"), &skins.viewer);
    registry.BindValue(QStringLiteral("\\Xml\\Open"), &skins.open);
    registry.BindValue(QStringLiteral("\\Xml\\About"), &skins.about);
    registry.BindValue(QStringLiteral("\\Xml\\Setup"), &skins.setup);
    registry.BindValue(QStringLiteral("\\Xml\\Map"), &skins.map);
    registry.BindValue(QStringLiteral("\\Xml\\Auth"), &skins.auth);
    registry.BindValue(QStringLiteral("\\Xml\\Change"), &skins.change);
    registry.BindValue(QStringLiteral("\\Xml\\Set"), &skins.set);
    registry.BindValue(QStringLiteral("\\Config\\Volume"), &settings.volume);
    registry.BindValue(QStringLiteral("\\Config\\Brightness"), &settings.brightness);
    registry.BindValue(QStringLiteral("\\Config\\SpeedUnit"), &settings.speedUnit);
    registry.BindValue(QStringLiteral("\\Window\\Geometry"), &settings.windowGeometry);
    registry.BindValue(QStringLiteral("\\Window\\FullScreen"), &settings.fullScreen);
    registry.BindValue(QStringLiteral("\\Window\\Maximized"), &settings.maximized);
    // This has to follow the binding, which has just filled the field; earlier it would only see
    // the value from before the read. A stored 250 becomes 100, and unless the field changes
    // again, 100 is what the registry finds there at its end.
    settings.volume = qMin(settings.volume, 100u);
}

} // namespace app
