/*
 * Answers requests for map tiles from a local tile file, the disk cache or the network, and hands
 * each result to a callback. Request settles at once what the file holds or what has no usable
 * address, and queues the rest. Pump starts queued requests while a connection is free, Send
 * issues one, and OnFinished frees its slot, calls back and pumps again. The first refusal fills
 * m_notice, and from then on Request and Pump answer from the cache instead of sending. No lock
 * guards this state, so calls must come from the object's own thread.
 */
#include "drivingdata/tiles/TileFetcher.h"

#include "drivingdata/tiles/TileDiskCache.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <algorithm>

namespace drivingdata
{

namespace
{

constexpr int kTransferTimeoutMs = 20000;
// A tile is a small picture; an answer larger than this is no tile.
constexpr qint64 kMaxTileBytes = 4 * 1024 * 1024;

// A template the settings may name: an http or https address with the three
// numbers in it and nothing that would take the request elsewhere.
bool IsUsableTemplate(QString url)
{
    if (!url.contains(QLatin1String("{z}")) || !url.contains(QLatin1String("{x}")) ||
        !url.contains(QLatin1String("{y}")))
        return false;
    // A strict parse does not accept braces, so zeros take the places of the numbers for the
    // check: /{z}/{x}/{y}.png is judged as /0/0/0.png.
    for (const char *number : {"{z}", "{x}", "{y}"})
        url.replace(QLatin1String(number), QLatin1String("0"));
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme();
    return parsed.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !parsed.host().isEmpty() && parsed.userInfo().isEmpty();
}

// A contact text as a User-Agent comment: printable ASCII without the
// characters that would end the comment, within a sensible length.
QByteArray CommentOf(const QString &contact)
{
    QByteArray comment;
    for (const QChar c : contact.trimmed()) {
        // Unwanted characters are dropped, not replaced: "me (home)" becomes "me home". If nothing
        // is left, UserAgent omits the comment.
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F && c != u'(' && c != u')' && c != u'\\')
            comment += char(c.unicode());
    }
    // Cutting at 200 characters can leave a space at the end, hence the second trim.
    return comment.left(200).trimmed();
}

} // namespace

TileFetcher::TileFetcher(const TileSettings &settings, QObject *parent)
    : QObject(parent), m_settings(settings)
{
    // A file that does not open is not fatal: m_file stays closed and gives no tiles, so requests
    // go on to the server, and the error is kept for SourceError.
    if (!settings.source.isEmpty() && !m_file.Open(settings.source, m_sourceError))
        m_sourceError = QStringLiteral("TileSource: %1").arg(m_sourceError);
    if (!settings.cacheFolder.isEmpty()) {
        m_cache = new TileDiskCache(&m_network);
        m_cache->setCacheDirectory(settings.cacheFolder);
        // The cache gets at least 1 MiB, even when the settings say 0.
        m_cache->setMaximumCacheSize(std::max<qint64>(settings.cacheBytes, 1024 * 1024));
        m_network.setCache(m_cache);
    }
    // Redirects are followed, except from https to http.
    m_network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

TileFetcher::~TileFetcher() = default;

QByteArray TileFetcher::UserAgent(const QString &contact)
{
    QByteArray agent = QByteArrayLiteral("dashplay/" DASHPLAY_VERSION);
    const QByteArray comment = CommentOf(contact);
    if (!comment.isEmpty())
        agent += " (" + comment + ')';
    return agent;
}

void TileFetcher::SetPageServer(const QString &origin)
{
    // Queued tiles follow this change too, because Send works out the address only when a tile's
    // turn comes.
    m_pageServer = origin;
}

QUrl TileFetcher::TileUrl(const TileKey &key) const
{
    QString pattern = m_settings.url.trimmed();
    // The settings' address wins. A page server with a wildcard names a group of hosts and not one
    // that could be asked, so it is passed over; the pattern then stays empty and fails the check
    // below.
    if (pattern.isEmpty() && !m_pageServer.isEmpty() && !m_pageServer.contains(u'*'))
        pattern = m_pageServer + QLatin1String("/{z}/{x}/{y}.png");
    if (!key.IsValid() || !IsUsableTemplate(pattern))
        return {};
    pattern.replace(QLatin1String("{z}"), QString::number(key.z));
    pattern.replace(QLatin1String("{x}"), QString::number(key.x));
    pattern.replace(QLatin1String("{y}"), QString::number(key.y));
    return QUrl(pattern, QUrl::StrictMode);
}

quint64 TileFetcher::Request(const TileKey &key, Done done)
{
    if (!key.IsValid()) {
        done({});
        return 0;
    }
    // A closed file gives empty bytes, which have no image type, so the request moves on. Bytes of
    // an unknown type are likewise treated as not held.
    const QByteArray fromFile = m_file.Tile(key);
    const QByteArray fileType = TileImageType(fromFile);
    if (!fileType.isEmpty()) {
        done({fromFile, fileType});
        return 0;
    }
    const QUrl url = TileUrl(key);
    if (url.isEmpty()) {
        done({});
        return 0;
    }
    if (!m_notice.isEmpty()) {
        // Nothing more goes to a server that refused; what the cache holds
        // still shows.
        const QByteArray cached = CachedTile(url);
        done({cached, TileImageType(cached)});
        return 0;
    }
    // Tickets start at 1, which leaves 0 to mean that the callback has already run. Pump may send
    // the new entry at once.
    const quint64 ticket = m_nextTicket++;
    m_queue.push_back(Pending{ticket, key, std::move(done)});
    Pump();
    return ticket;
}

void TileFetcher::Cancel(quint64 ticket)
{
    // Only the queue is searched: a request already sent runs to its end and still calls back, and
    // ticket 0 matches nothing.
    const auto it = std::find_if(m_queue.begin(), m_queue.end(),
                                 [ticket](const Pending &p) { return p.ticket == ticket; });
    if (it != m_queue.end())
        m_queue.erase(it);
}

void TileFetcher::Pump()
{
    while (m_inFlight < kMaxConnections && !m_queue.empty()) {
        // The entry leaves the queue before its callback runs, so a callback that calls Request or
        // Cancel does not meet it again.
        Pending next = std::move(m_queue.front());
        m_queue.pop_front();
        // These entries were queued before the refusal. They take no connection, so one pass of
        // the loop can empty the queue.
        if (!m_notice.isEmpty()) {
            const QByteArray cached = CachedTile(TileUrl(next.key));
            next.done({cached, TileImageType(cached)});
            continue;
        }
        Send(std::move(next));
    }
}

void TileFetcher::Send(Pending pending)
{
    QNetworkRequest request(TileUrl(pending.key));
    request.setHeader(QNetworkRequest::UserAgentHeader, UserAgent(m_settings.contact));
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, true);
    QNetworkReply *reply = m_network.get(request);
    ++m_inFlight;
    // Aborting still makes the reply finish, with an error, so OnFinished runs, gives back the
    // slot and does not pass the partial body on as a tile.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxTileBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, done = std::move(pending.done)] { OnFinished(reply, done); });
}

void TileFetcher::OnFinished(QNetworkReply *reply, const Done &done)
{
    reply->deleteLater();
    // The slot is freed before any callback, because a callback may call Request, whose Pump must
    // see the true count.
    --m_inFlight;
    if (!reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool())
        ++m_sent;
    const QByteArray body = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Refusals are tested first: a page saying "blocked" comes with status 200 and no error, and
    // would otherwise pass as a tile in the next branch.
    if (IsRefusal(reply, body)) {
        Refuse(reply);
        const QByteArray cached = CachedTile(reply->url());
        done({cached, TileImageType(cached)});
    } else if (reply->error() == QNetworkReply::NoError && status == 200) {
        done({body, TileImageType(body)});
    } else if (status == 0) {
        // No answer (no network, no server): the cache, however old.
        const QByteArray cached = CachedTile(reply->url());
        done({cached, TileImageType(cached)});
    } else {
        // The server did answer, for example with 404, so the tile counts as missing and the cache
        // is not tried.
        done({});
    }
    Pump();
}

bool TileFetcher::IsRefusal(QNetworkReply *reply, const QByteArray &body) const
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 403 || status == 418 || status == 429)
        return true;
    // A refusal dressed as a page instead of a tile.
    const QByteArray type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray().toLower();
    // Both signs are needed: an image is not searched for the word, and a page without the word is
    // no refusal. A missing content type counts as no image.
    return status == 200 && !type.startsWith("image/") && body.toLower().contains("blocked");
}

void TileFetcher::Refuse(QNetworkReply *reply)
{
    // Several requests can be under way when the server starts refusing; only the first refusal
    // sets the notice and emits the signal.
    if (!m_notice.isEmpty())
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();
    // The reason phrase of a 200 answer would tell the user nothing about a refusal, so the text
    // is replaced.
    if (status == 200)
        reason = QStringLiteral("the answer says access is blocked");
    m_notice = QStringLiteral("The tile server %1 refused map tiles (HTTP %2%3). Set TileContact in "
                              "dashplay.conf to your e-mail address, or TileUrl to another tile server, "
                              "or TileSource to an MBTiles file.")
                   .arg(reply->url().host())
                   .arg(status)
                   .arg(reason.isEmpty() ? QString() : QLatin1Char(' ') + reason);
    emit Refused(m_notice);
}

QByteArray TileFetcher::CachedTile(const QUrl &url) const
{
    if (!m_cache || url.isEmpty())
        return {};
    // The cache hands over a device that the caller must delete, or null when it has no entry for
    // the address.
    const std::unique_ptr<QIODevice> device(m_cache->data(url));
    if (!device)
        return {};
    return device->read(kMaxTileBytes);
}

} // namespace drivingdata
