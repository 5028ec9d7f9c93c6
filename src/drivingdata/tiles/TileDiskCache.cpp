/*
 * Moves the expiry of a cache entry to at least a week ahead before the base class stores it, both
 * when it is first written and when its meta data is updated.
 */
#include "drivingdata/tiles/TileDiskCache.h"

#include <QDateTime>

namespace drivingdata
{

TileDiskCache::TileDiskCache(QObject *parent) : QNetworkDiskCache(parent) {}

QNetworkCacheMetaData TileDiskCache::KeptAWeek(QNetworkCacheMetaData metaData)
{
    const QDateTime week = QDateTime::currentDateTimeUtc().addSecs(kKeepSeconds);
    // An expiry one day away becomes seven days, while one thirty days away stays.
    if (!metaData.expirationDate().isValid() || metaData.expirationDate() < week)
        metaData.setExpirationDate(week);
    return metaData;
}

QIODevice *TileDiskCache::prepare(const QNetworkCacheMetaData &metaData)
{
    return QNetworkDiskCache::prepare(KeptAWeek(metaData));
}

void TileDiskCache::updateMetaData(const QNetworkCacheMetaData &metaData)
{
    QNetworkDiskCache::updateMetaData(KeptAWeek(metaData));
}

} // namespace drivingdata
