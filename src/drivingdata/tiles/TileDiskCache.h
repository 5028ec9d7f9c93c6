#pragma once

#include <QNetworkDiskCache>

namespace drivingdata
{

// The tiles on disk. A tile is kept as long as its server allows and never
// less than a week (tile servers ask their clients for both), within the
// cache's bound: the oldest go first when it is full.
class TileDiskCache : public QNetworkDiskCache
{
    Q_OBJECT

public:
    static constexpr qint64 kKeepSeconds = 7 * 24 * 3600;

    explicit TileDiskCache(QObject *parent = nullptr);

    QIODevice *prepare(const QNetworkCacheMetaData &metaData) override;
    void updateMetaData(const QNetworkCacheMetaData &metaData) override;

    // The meta data with its expiry moved to at least a week from now.
    static QNetworkCacheMetaData KeptAWeek(QNetworkCacheMetaData metaData);
};

} // namespace drivingdata
