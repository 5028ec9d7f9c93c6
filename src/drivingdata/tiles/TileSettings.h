#pragma once

#include <QString>
#include <QtGlobal>

namespace drivingdata
{

// Where the map's tiles come from and how they are kept: the user's
// settings ("TileUrl", "TileAttribution", "TileSource", "TileContact",
// "TileCacheMB") with the cache folder the program chose.
struct TileSettings {
    // The tile server's address template with {z}, {x} and {y}; empty: the
    // server the map page names.
    QString url;
    // Shown on the map for the tiles of `url`; empty: the page's own.
    QString attribution;
    // An MBTiles file whose tiles come before the server's; empty: none.
    QString source;
    // Added to the User-Agent, so that the server's operators can reach the
    // user: an e-mail address or a web page.
    QString contact;
    // The disk cache: its folder (empty: none) and bound.
    QString cacheFolder;
    qint64 cacheBytes = 500LL * 1024 * 1024;
};

// The user's tile cache: "dashplay/tiles" in the user's cache folder.
QString DefaultTileCacheFolder();

} // namespace drivingdata
