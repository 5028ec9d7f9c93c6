#include "drivingdata/tiles/TileSettings.h"

#include <QDir>
#include <QStandardPaths>

namespace drivingdata
{

QString DefaultTileCacheFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("tiles"));
}

} // namespace drivingdata
