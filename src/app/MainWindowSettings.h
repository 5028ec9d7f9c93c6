#pragma once

#include <QString>
#include <QtGlobal>

class CAppRegistry;

namespace app
{

// The names of the skin descriptions of the player's windows ("\Xml\...").
struct SkinNames {
    QString viewer; // the main window
    QString open;   // the recordings folder dialog
    QString about;
    QString setup;  // the recorder's settings dialog
    QString map;    // the map window
    QString auth;   // the password entry dialog
    QString change; // the password change dialog
    QString set;    // the first-password dialog
};

// Where the map's tiles come from ("\Tile..."); empty texts leave the
// choice to the map page.
struct TileSourceSettings {
    QString url;           // "\TileUrl": the server's template with {z}, {x}, {y}
    QString attribution;   // "\TileAttribution": the credit shown for its tiles
    QString source;        // "\TileSource": an MBTiles file for offline maps
    QString contact;       // "\TileContact": the user's address, for the server
    quint32 cacheMb = 500; // "\TileCacheMB": the bound of the tile cache
};

// The settings the main window binds. Each field keeps its value here when
// the description does not describe its setting.
struct MainWindowSettings {
    QString model;        // "\Model": the recorder model, for the card's settings
    QString skinPack;     // "\Skin": the skin pack file, beside the executable
    QString version;      // "\Version": shown in the about box
    QString lastFolder;   // "\LastOpen": the recordings folder chosen last
    quint32 usePulse = 0; // "\UsePulse": nonzero reads pulse-speed lines too
    QString signature;    // "\Signature": the password digest; empty before a first password
    // "\AddressUrl": the address service of the report ({lat} and {lon} in
    // it); empty: the skin's "address_url".
    QString addressUrl;
    // "\TsaUrl": the RFC 3161 time-stamping authority the export dialog
    // proposes for a package; empty: none.
    QString tsaUrl;
    // "\TripGap": recordings of one kind make one trip while each starts no
    // more than this many seconds after the one before it ended.
    quint32 tripGapSeconds = 60;
    TileSourceSettings tiles;
    // "\RepairCacheMB": the rebuilt copies of cut-short recordings are kept
    // within this many megabytes, the oldest going first.
    quint32 repairCacheMB = 2048;
    SkinNames skins;       // "\Xml\Viewer" ... "\Xml\Set"
    quint32 volume = 100;  // "\Config\Volume", 0 to 100
    qint32 brightness = 0; // "\Config\Brightness", -255 to +255
    quint32 speedUnit = 0; // "\Config\SpeedUnit": 0 km/h, nonzero mph
    // The main window as it was left: "\Window\Geometry" its place and
    // size out of full screen and maximised ("X Y WIDTH HEIGHT"; empty at
    // first), "\Window\FullScreen" and "\Window\Maximized" nonzero when it
    // was so.
    QString windowGeometry;
    quint32 fullScreen = 0;
    quint32 maximized = 0;
};

// Binds every field of `settings` to its value in `registry`, in the order
// the settings are described, and reads them at once. `settings` must
// outlive `registry`: the registry writes through the fields when it is
// destroyed. A stored volume above 100 reads as 100.
void BindMainWindowSettings(CAppRegistry &registry, MainWindowSettings &settings);

} // namespace app
