#include "drivingdata/tiles/TileSettings.h"

#include <QDir>
#include <QStandardPaths>

namespace drivingdata
{

QString DefaultTileCacheFolder()
{
    // The player's and dashplay-cli's alike, whatever the program's name.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
        .filePath(QStringLiteral("dashplay/tiles"));
}

} // namespace drivingdata
