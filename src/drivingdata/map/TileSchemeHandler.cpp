/*
 * Answers the web engine's requests for map tiles by turning each tile address into a key and
 * passing it to a TileFetcher, whose callback replies to the job or fails it. The fetcher is
 * replaced whenever the settings change, while the page server is kept here and handed to the new
 * one.
 */
#include "drivingdata/map/TileSchemeHandler.h"

#include "drivingdata/tiles/TileFetcher.h"
#include "drivingdata/map/WebSchemes.h"

#include <QBuffer>
#include <QPointer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>

namespace drivingdata
{

namespace
{

// The tile a tile address names: "//tiles/Z/X/Y", nothing else.
bool ParseTileAddress(const QUrl &url, TileKey &key)
{
    if (url.host() != QLatin1String("tiles") || url.hasQuery())
        return false;
    const QStringList parts = url.path().split(u'/');
    // The leading slash yields an empty first part: "/3/4/2" splits into "", "3", "4", "2".
    if (parts.size() != 4 || !parts[0].isEmpty())
        return false;
    bool ok[3] = {};
    key = TileKey{parts[1].toInt(&ok[0]), parts[2].toInt(&ok[1]), parts[3].toInt(&ok[2])};
    // toInt gives 0 for text that is no number, so without the flags "/3/x/2" would pass as 3/0/2.
    return ok[0] && ok[1] && ok[2] && key.IsValid();
}

} // namespace

TileSchemeHandler::TileSchemeHandler(QObject *parent) : QWebEngineUrlSchemeHandler(parent)
{
    Configure(CurrentTileSettings());
}

TileSchemeHandler::~TileSchemeHandler() = default;

TileSchemeHandler &TileSchemeHandler::Of(QWebEngineProfile *profile)
{
    // Must come before the lookup, since the cast result is dereferenced unchecked.
    InstallWebSchemes(profile);
    return *static_cast<TileSchemeHandler *>(
        const_cast<QWebEngineUrlSchemeHandler *>(profile->urlSchemeHandler(kTileScheme)));
}

void TileSchemeHandler::Configure(const TileSettings &settings)
{
    delete m_fetcher;
    m_fetcher = new TileFetcher(settings, this);
    m_fetcher->SetPageServer(m_pageServer);
    connect(m_fetcher, &TileFetcher::Refused, this, &TileSchemeHandler::Refused);
}

void TileSchemeHandler::SetPageServer(const QString &origin)
{
    m_pageServer = origin;
    m_fetcher->SetPageServer(origin);
}

QString TileSchemeHandler::Notice() const
{
    return m_fetcher->Notice();
}

void TileSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    TileKey key;
    if (job->requestMethod() != QByteArrayLiteral("GET") || !ParseTileAddress(job->requestUrl(), key)) {
        job->fail(QWebEngineUrlRequestJob::UrlInvalid);
        return;
    }
    // The job can be destroyed before the tile arrives; the guarded pointer then reads null.
    QPointer<QWebEngineUrlRequestJob> alive(job);
    const quint64 ticket = m_fetcher->Request(key, [alive](const TileImage &tile) {
        if (!alive)
            return;
        if (tile.type.isEmpty()) {
            alive->fail(QWebEngineUrlRequestJob::RequestFailed);
            return;
        }
        // The engine reads the body after this callback returns, so the job owns the buffer.
        auto *body = new QBuffer(alive);
        body->setData(tile.data);
        body->open(QIODevice::ReadOnly);
        alive->reply(tile.type, body);
    });
    // The engine lets go of the job when the page no longer wants the tile
    // (Leaflet drops the tiles that left the view).
    if (ticket != 0) {
        // Tickets belong to the fetcher that issued them; after Configure replaces it, this
        // pointer is null and nothing is cancelled.
        QPointer<TileFetcher> fetcher(m_fetcher);
        connect(job, &QObject::destroyed, this, [fetcher, ticket] {
            if (fetcher)
                fetcher->Cancel(ticket);
        });
    }
}

} // namespace drivingdata
