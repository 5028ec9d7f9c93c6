// The tiles as the application gets them for its maps, against a tile
// server of the test's own: what each request says, how many run at once,
// the disk cache with and without the server, its bound, a server's
// refusal, and an MBTiles file.

#include "LocalTileServer.h"
#include "MbTilesFixture.h"

#include "drivingdata/tiles/TileDiskCache.h"
#include "drivingdata/tiles/TileFetcher.h"

#include <QDirIterator>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using drivingdata::TileFetcher;
using drivingdata::TileImage;
using drivingdata::TileKey;
using drivingdata::TileSettings;

namespace
{

// A row of tiles at zoom 10.
std::vector<TileKey> Row(int count)
{
    std::vector<TileKey> keys;
    // Only x changes, starting at 500, so a shorter row is the start of a longer one: Row(2)[1] is
    // the same tile, x 501, as Row(6)[1]. The tests use this to name single tiles of a longer
    // request.
    for (int i = 0; i < count; ++i)
        keys.push_back(TileKey{10, 500 + i, 300});
    return keys;
}

QString PathOf(const TileKey &key)
{
    // Tile {10, 500, 300} gives "/10/500/300.png". The tests compare this with the paths the
    // server recorded, so it has to agree with the server's URL template.
    return QStringLiteral("/%1/%2/%3.png").arg(key.z).arg(key.x).arg(key.y);
}

// Asks for every tile and waits for them all.
std::vector<TileImage> FetchAll(TileFetcher &fetcher, const std::vector<TileKey> &keys)
{
    // Each callback holds a share of this vector, so an answer that comes after the wait has ended
    // still writes into live memory. The optional tells a tile not yet answered from one answered
    // with empty data.
    auto tiles = std::make_shared<std::vector<std::optional<TileImage>>>(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        fetcher.Request(keys[i], [tiles, i](const TileImage &tile) { (*tiles)[i] = tile; });
    const bool all = QTest::qWaitFor(
        [&] {
            return std::all_of(tiles->begin(), tiles->end(), [](const auto &t) { return t.has_value(); });
            EXPECT_TRUE(all) << "every tile answered";
        },
        15000);
    // The results stand in the order of the keys, whatever order the answers came in. A key
    // without an answer becomes an empty TileImage.
    std::vector<TileImage> result;
    for (const auto &tile : *tiles)
        result.push_back(tile.value_or(TileImage{}));
    return result;
}

TileSettings From(const LocalTileServer &server, const QString &cacheFolder = {})
{
    TileSettings settings;
    settings.url = server.Template();
    // RequestsNameTheProgramAndKeepToTwoAtATime expects this same contact in the User-Agent, so
    // the two change together.
    settings.contact = QStringLiteral("driver@example.org");
    settings.cacheFolder = cacheFolder;
    return settings;
}

qint64 FolderBytes(const QString &folder)
{
    qint64 bytes = 0;
    // Files are counted at any depth, so the sum does not depend on how the cache lays out its
    // subfolders. An empty folder gives 0.
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        it.next();
        bytes += it.fileInfo().size();
    }
    return bytes;
}

TEST(TileFetcher, RequestsNameTheProgramAndKeepToTwoAtATime)
{
    LocalTileServer server;
    // Holding each answer back makes requests overlap long enough to be counted. With instant
    // answers, two connections might never be seen open together.
    server.SetDelay(60);
    TileFetcher fetcher(From(server));
    const std::vector<TileKey> keys = Row(8);
    const std::vector<TileImage> tiles = FetchAll(fetcher, keys);
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(tiles[i].data, server.Tile(PathOf(keys[i])));
        EXPECT_EQ(tiles[i].type, QByteArrayLiteral("image/png"));
    }
    EXPECT_EQ(server.Requests().size(), 8);
    // The first check holds the fetcher to its own constant, the second to the number 2. Raising
    // kMaxConnections therefore still fails here if more than two connections open.
    EXPECT_LE(server.MostOpenAtOnce(), TileFetcher::kMaxConnections);
    EXPECT_EQ(server.MostOpenAtOnce(), 2) << "two at a time, not one after another";
    ASSERT_EQ(server.UserAgents().size(), 8);
    for (const QByteArray &agent : server.UserAgents())
        EXPECT_EQ(agent, QByteArrayLiteral("dashplay/" DASHPLAY_VERSION " (driver@example.org)"));
    // Qt's network code sends a Mozilla agent of its own when a request sets none, so the raw text
    // is searched as well. Header names ignore case, hence toLower for the referer.
    for (const QByteArray &request : server.RawRequests()) {
        EXPECT_FALSE(request.contains("Mozilla")) << request.toStdString();
        EXPECT_FALSE(request.toLower().contains("referer")) << request.toStdString();
    }
}

TEST(TileFetcher, TheContactCannotAddHeadersOrEndTheComment)
{
    EXPECT_EQ(TileFetcher::UserAgent(QString()), QByteArrayLiteral("dashplay/" DASHPLAY_VERSION));
    // Line breaks would start a new header and parentheses would close the agent's comment. Both
    // kinds of character are dropped and the rest is kept, so "1) (x" becomes "1 x" inside the one
    // pair of parentheses.
    EXPECT_EQ(TileFetcher::UserAgent(QStringLiteral("me\r\nX-Evil: 1) (x")),
              QByteArrayLiteral("dashplay/" DASHPLAY_VERSION " (meX-Evil: 1 x)"));
}

TEST(TileFetcher, TilesThatLeftTheViewBeforeTheirTurnAreNotAskedFor)
{
    LocalTileServer server;
    server.SetDelay(100);
    TileFetcher fetcher(From(server));
    std::vector<quint64> tickets;
    int done = 0;
    for (const TileKey &key : Row(6))
        tickets.push_back(fetcher.Request(key, [&done](const TileImage &) { ++done; }));
    // The event loop has not run since the requests were made, so no answer can have freed a
    // connection yet. The first two tickets hold both connections, and the four cancelled here are
    // still waiting.
    for (size_t i = 2; i < tickets.size(); ++i)
        fetcher.Cancel(tickets[i]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done == 2; }));
    // Waits longer than two server delays of 100 ms, so a cancelled tile that was asked for after
    // all would show up in the counts below.
    QTest::qWait(250);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(server.Requests(), (QStringList{PathOf(Row(1)[0]), PathOf(Row(2)[1])}));
}

TEST(TileFetcher, ASecondStartShowsTheTilesFromDiskWithTheServerGone)
{
    // Declared before the fetchers, so the folder is removed only after they are gone.
    QTemporaryDir cache;
    const std::vector<TileKey> keys = Row(4);
    LocalTileServer server;
    std::vector<TileImage> first;
    {
        // The inner scope ends this fetcher before another opens the same folder, as a restart of
        // the program would.
        TileFetcher fetcher(From(server, cache.path()));
        first = FetchAll(fetcher, keys);
        EXPECT_EQ(fetcher.SentCount(), 4);
    }
    // The server object outlives its stop because its address and paths are still needed: the
    // second fetcher has to ask for the same URLs to find them in the cache.
    server.Stop();
    TileFetcher again(From(server, cache.path()));
    const std::vector<TileImage> second = FetchAll(again, keys);
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(second[i].data, first[i].data);
        EXPECT_FALSE(second[i].data.isEmpty());
    }
    EXPECT_EQ(again.SentCount(), 0) << "fresh tiles are not asked for again";

    // The server allowed an hour; the cache keeps them a week.
    drivingdata::TileDiskCache disk;
    disk.setCacheDirectory(cache.path());
    // Six days rather than seven leaves room for the time that has passed since the tiles were
    // stored.
    const QDateTime expiry = disk.metaData(server.Url(PathOf(keys[0]))).expirationDate();
    EXPECT_GT(expiry, QDateTime::currentDateTimeUtc().addDays(6)) << expiry.toString().toStdString();
}

TEST(TileFetcher, TilesTheServerWantsCheckedAreShownFromDiskWhenItIsGone)
{
    QTemporaryDir cache;
    const std::vector<TileKey> keys = Row(2);
    LocalTileServer server;
    // The tiles are stored but stale at once, so the second fetcher has to try the server before
    // it falls back on the disk. That is why SentCount is 2 here and 0 for fresh tiles.
    server.SetCacheControl("max-age=0, must-revalidate");
    {
        TileFetcher fetcher(From(server, cache.path()));
        FetchAll(fetcher, keys);
    }
    server.Stop();
    TileFetcher again(From(server, cache.path()));
    const std::vector<TileImage> tiles = FetchAll(again, keys);
    EXPECT_EQ(tiles[1].data, server.Tile(PathOf(keys[1])));
    EXPECT_EQ(again.SentCount(), 2) << "asked, found nobody, took the cache's";
}

TEST(TileFetcher, TheCacheKeepsToItsBound)
{
    QTemporaryDir cache;
    LocalTileServer server;
    server.SetTileBytes(100 * 1024);
    TileSettings settings = From(server, cache.path());
    settings.cacheBytes = 1024 * 1024;
    TileFetcher fetcher(settings);
    // Thirty tiles of 100 KiB come to about 3000 KiB, nearly three times the 1024 KiB bound, so
    // the cache has to drop old tiles along the way.
    const std::vector<TileImage> tiles = FetchAll(fetcher, Row(30));
    EXPECT_EQ(tiles.back().data.size(), 100 * 1024);
    const qint64 bytes = FolderBytes(cache.path());
    // The lower limit catches a cache that stores nothing or empties itself when full. The upper
    // one works out to 1024 + 100 = 1124 KiB.
    EXPECT_GT(bytes, 400 * 1024) << "tiles were kept";
    EXPECT_LE(bytes, settings.cacheBytes + 100 * 1024) << "at most one tile over the bound";
}

// One answer the server gives to every request, with the words the notice must contain for it.
struct RefusalCase {
    int status;
    const char *reason;
    const char *type;
    const char *body;
    const char *said; // in the notice
};

TEST(TileFetcher, ARefusalIsSaidOnceAndNothingIsAskedAgain)
{
    // The status and the content each count alone: the 403 carries a body that starts like a PNG
    // and is still refused, while the 200 is refused for its HTML page.
    const RefusalCase cases[] = {
        {403, "Forbidden", "image/png", "\x89PNG\r\n\x1a\nblocked tile", "(HTTP 403 Forbidden)"},
        {418, "I'm a teapot", "text/plain", "", "(HTTP 418 I'm a teapot)"},
        {429, "Too Many Requests", "text/plain", "", "(HTTP 429 Too Many Requests)"},
        {200, "OK", "text/html", "<h1>Access blocked</h1>", "(HTTP 200 the answer says access is blocked)"},
    };
    for (const RefusalCase &c : cases) {
        SCOPED_TRACE(c.status);
        LocalTileServer server;
        server.Answer(c.status, c.reason, c.type, c.body);
        TileFetcher fetcher(From(server));
        QSignalSpy refused(&fetcher, &TileFetcher::Refused);
        const std::vector<TileImage> tiles = FetchAll(fetcher, Row(6));
        for (const TileImage &tile : tiles)
            EXPECT_TRUE(tile.data.isEmpty()) << "a refusal is not drawn as a tile";
        // An assertion that stops the test, since the next line reads the first recorded signal.
        ASSERT_EQ(refused.count(), 1);
        const QString notice = refused.at(0).at(0).toString();
        EXPECT_EQ(notice, fetcher.Notice());
        EXPECT_TRUE(notice.startsWith(QLatin1String("The tile server 127.0.0.1 refused map tiles")))
            << notice.toStdString();
        EXPECT_TRUE(notice.contains(QLatin1String(c.said))) << notice.toStdString();
        EXPECT_TRUE(notice.contains(QLatin1String("TileContact"))) << notice.toStdString();
        // Requests already open when the first refusal arrives cannot be taken back, so up to
        // kMaxConnections of the six may reach the server.
        EXPECT_LE(server.Requests().size(), TileFetcher::kMaxConnections)
            << "only those already on their way";
        const int asked = int(server.Requests().size());
        FetchAll(fetcher, Row(3));
        EXPECT_EQ(server.Requests().size(), asked) << "nothing is asked after the refusal";
        EXPECT_EQ(refused.count(), 1);
    }
}

TEST(TileFetcher, AnMbTilesFileAnswersOfflineAndBeforeTheServer)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("offline.mbtiles"));
    const QByteArray tile = QByteArrayLiteral("\x89PNG\r\n\x1a\nfrom the file");
    // Zoom 10, column 500, row 300 from the north is TMS row 1023 - 300.
    // Beside it, a blob far larger than any tile, which is not read.
    ASSERT_TRUE(MakeMbTiles(
        file, {{QStringLiteral("10/500/723"), tile},
               {QStringLiteral("10/503/723"), QByteArray(5 << 20, 'x').prepend("\x89PNG\r\n\x1a\n")}}));

    LocalTileServer server;
    // Both a server and a file are set, so the test can see which of them is used for each tile.
    TileSettings settings = From(server);
    settings.source = file;
    TileFetcher fetcher(settings);
    EXPECT_TRUE(fetcher.SourceError().isEmpty()) << fetcher.SourceError().toStdString();
    const std::vector<TileImage> tiles = FetchAll(fetcher, Row(2));
    EXPECT_EQ(tiles[0].data, tile);
    EXPECT_EQ(tiles[0].type, QByteArrayLiteral("image/png"));
    EXPECT_EQ(server.Requests(), QStringList{PathOf(Row(2)[1])}) << "the file's tile is not asked for";

    // No server at all: the file's tiles still come, the others are missing.
    settings.url = QStringLiteral("http://127.0.0.1:1/{z}/{x}/{y}.png");
    TileFetcher offline(settings);
    const std::vector<TileImage> without = FetchAll(offline, Row(2));
    EXPECT_EQ(without[0].data, tile);
    EXPECT_TRUE(without[1].data.isEmpty());
    // The blob starts with the PNG signature, so its size is what rules it out. With no server to
    // fill the gap, an empty tile can only mean that the file's blob was turned down.
    EXPECT_TRUE(FetchAll(offline, {TileKey{10, 503, 300}})[0].data.isEmpty()) << "a 5 MB blob is no tile";
}

TEST(TileFetcher, AFileThatIsNoMbTilesFileIsSaidSo)
{
    QTemporaryDir folder;
    const QString text = folder.filePath(QStringLiteral("notes.mbtiles"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a database at all, but long enough to be looked at by SQLite as one.");
    file.close();
    const QString fifo = folder.filePath(QStringLiteral("pipe.mbtiles"));
    // Opening a pipe for reading normally blocks until a writer comes, so a source of this kind
    // could hang the fetcher instead of giving an error.
    ASSERT_EQ(QProcess::execute(QStringLiteral("mkfifo"), {fifo}), 0);
    for (const QString &source : {text, fifo, folder.path(), folder.filePath(QStringLiteral("missing"))}) {
        TileSettings settings;
        settings.source = source;
        TileFetcher fetcher(settings);
        EXPECT_TRUE(fetcher.SourceError().startsWith(QStringLiteral("TileSource: ") + source))
            << fetcher.SourceError().toStdString();
    }
}

// The tests' tile server, dropped while a client still holds a connection
// open (as a web view may keep one), touches nothing it has freed.
TEST(TileFetcher, TheTestServerGoesWithAConnectionStillOpen)
{
    // Declared outside the block so that it outlives the server and can watch its connection
    // close.
    QTcpSocket client;
    {
        LocalTileServer server;
        client.connectToHost(QHostAddress::LocalHost, quint16(server.Url(QString()).port()));
        // Waits until the server itself has counted the connection. Otherwise it could be
        // destroyed before it had accepted one, and the test would show nothing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.MostOpenAtOnce() == 1; }, 5000));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.state() == QAbstractSocket::UnconnectedState; }, 5000));
}

} // namespace
