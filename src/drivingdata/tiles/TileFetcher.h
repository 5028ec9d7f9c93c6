#pragma once

#include "drivingdata/tiles/MbTilesFile.h"
#include "drivingdata/tiles/TileSettings.h"

#include <QByteArray>
#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

class QNetworkReply;

namespace drivingdata
{

class TileDiskCache;

// One tile as the map shows it: its bytes and image type; empty when there
// is none to show.
struct TileImage {
    QByteArray data;
    QByteArray type;
};

// Gets the map's tiles within what tile servers ask of their clients: the
// MBTiles file first, then the disk cache, then the server, with a
// User-Agent naming the program (and the user's contact), at most
// kMaxConnections requests at a time, tiles no longer wanted dropped before
// they are asked for, nothing asked again after the server refused. A
// refusal (403, 418, 429, or a "blocked" answer) is reported once as a
// notice in plain words; without a network the cache answers with what it
// holds, however old.
class TileFetcher : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxConnections = 2;
    using Done = std::function<void(const TileImage &tile)>;

    explicit TileFetcher(const TileSettings &settings, QObject *parent = nullptr);
    ~TileFetcher() override;

    // The server the map page names ("https://host"), asked when the
    // settings name none.
    void SetPageServer(const QString &origin);
    // The address the tile would be asked for at; empty when there is no
    // usable server.
    QUrl TileUrl(const TileKey &key) const;

    // Asks for a tile; `done` runs once, perhaps before this returns, unless
    // the request is cancelled first. The ticket is for Cancel (0 when
    // `done` ran already).
    quint64 Request(const TileKey &key, Done done);
    // The tile is no longer wanted: one not yet asked for is dropped.
    void Cancel(quint64 ticket);

    // The refusal notice, or empty while the server did not refuse.
    QString Notice() const { return m_notice; }
    // The error of the MBTiles file named in the settings, or empty.
    QString SourceError() const { return m_sourceError; }
    // Tiles asked of the server so far (not answered by the cache).
    int SentCount() const { return m_sent; }

    static QByteArray UserAgent(const QString &contact);

signals:
    void Refused(const QString &notice);

private:
    struct Pending {
        quint64 ticket = 0;
        TileKey key;
        Done done;
    };

    void Pump();
    void Send(Pending pending);
    void OnFinished(QNetworkReply *reply, const Done &done);
    bool IsRefusal(QNetworkReply *reply, const QByteArray &body) const;
    void Refuse(QNetworkReply *reply);
    QByteArray CachedTile(const QUrl &url) const;

    TileSettings m_settings;
    QString m_pageServer;
    MbTilesFile m_file;
    QString m_sourceError;
    QNetworkAccessManager m_network;
    TileDiskCache *m_cache = nullptr; // owned by m_network, or none
    std::deque<Pending> m_queue;
    int m_inFlight = 0;
    quint64 m_nextTicket = 1;
    int m_sent = 0;
    QString m_notice;
};

} // namespace drivingdata
