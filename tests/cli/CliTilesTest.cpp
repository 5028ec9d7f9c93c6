// dashplay-cli tiles: what the tile cache holds, emptying it, and an MBTiles
// file of the cached tiles along a recording's route, from the cache alone.

#include "LocalTileServer.h"
#include "SampleFiles.h"
#include "TestSupport.h"

#include "drivingdata/tiles/MbTilesFile.h"
#include "drivingdata/tiles/TileFetcher.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::RunCli;

namespace
{

// Fills `cache` with every tile of zoom 3 from `server`.
void FillCache(const LocalTileServer &server, const QString &cache)
{
    drivingdata::TileSettings settings;
    settings.url = server.Template();
    settings.cacheFolder = cache;
    drivingdata::TileFetcher fetcher(settings);
    int done = 0;
    // Zoom 3 has 2^3 = 8 columns and 8 rows, which makes the 64 tiles waited for below.
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            fetcher.Request({3, x, y}, [&done](const drivingdata::TileImage &) { ++done; });
    // The replies arrive through the event loop, which qWaitFor keeps running. The callbacks count
    // into a local variable, so the function has to stay here until all 64 are in. A failed
    // assertion leaves only this function, not the test that called it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done == 64; }, 20000));
}

TEST(CliTiles, AnMbTilesFileOfTheRouteComesFromTheCacheAlone)
{
    QTemporaryDir dir;
    const QString cache = dir.filePath(QStringLiteral("cache"));
    LocalTileServer server;
    FillCache(server, cache);
    // Taken once the cache is full, so any request the commands cause later raises the server's
    // count above it.
    const int asked = int(server.Requests().size());
    const QString recording = testsupport::MakeSample(dir.path(), QStringLiteral("card"),
                                                      {"--seconds", "3", "--size", "64x48", "--layout",
                                                       "single", "--audio", "none"})
                                  .value(0);
    ASSERT_FALSE(recording.isEmpty());

    // The cache was filled under this URL template, so the commands are given the same one along
    // with the folder.
    const QStringList common{QStringLiteral("--cache"), cache, QStringLiteral("--url"), server.Template()};
    const auto info = RunCli(QStringList{"tiles", "info"} + common);
    EXPECT_EQ(info.status, 0) << info.err.constData();
    EXPECT_TRUE(info.out.contains("tiles: 64\n")) << info.out.constData();
    EXPECT_TRUE(info.out.contains(("cache: " + cache + "\n").toUtf8())) << info.out.constData();

    const QString out = dir.filePath(QStringLiteral("route.mbtiles"));
    const QStringList make =
        QStringList{"tiles", "mbtiles", out, "--route", recording, "--zoom", "3-4"} + common;
    const auto made = RunCli(make);
    ASSERT_EQ(made.status, 0) << made.err.constData();
    // Zoom 3: the route's tile and the ring around it, all cached; zoom 4:
    // none cached, none fetched.
    EXPECT_TRUE(made.out.startsWith(
        (out + ": 9 of the 18 tiles along the route (zoom 3-4) from the cache\n").toUtf8()))
        << made.out.constData();
    // The zoom 4 tiles are missing from the cache while the server could still be asked for them,
    // so an unchanged count shows that the command did not try.
    EXPECT_EQ(server.Requests().size(), asked) << "nothing downloaded";
    EXPECT_TRUE(made.err.isEmpty()) << made.err.constData();

    drivingdata::MbTilesFile file;
    QString error;
    ASSERT_TRUE(file.Open(out, error)) << error.toStdString();
    int found = 0;
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            if (const QByteArray tile = file.Tile({3, x, y}); !tile.isEmpty()) {
                EXPECT_EQ(tile, server.Tile(QStringLiteral("/3/%1/%2.png").arg(x).arg(y)));
                ++found;
            }
    EXPECT_EQ(found, 9);
    // Closed before the runs below, the last of which replaces this file.
    file.Close();

    // An existing file is kept unless --force.
    const auto again = RunCli(make);
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(again.err.contains("already exists; give --force to replace it")) << again.err.constData();
    EXPECT_EQ(RunCli(make + QStringList{"--force"}).status, 0);
}

TEST(CliTiles, ClearRemovesTheCachedTilesAndNothingElse)
{
    QTemporaryDir dir;
    const QString cache = dir.filePath(QStringLiteral("cache"));
    LocalTileServer server;
    FillCache(server, cache);
    // The user's file lies inside the cache folder itself, so clearing cannot simply delete the
    // whole folder.
    QFile mine(dir.filePath(QStringLiteral("cache/notes.txt")));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("mine");
    mine.close();
    const auto cleared = RunCli({"tiles", "clear", "--cache", cache});
    EXPECT_EQ(cleared.status, 0) << cleared.err.constData();
    // The text stops at the bracket because what follows the count is left unchecked.
    EXPECT_TRUE(cleared.out.startsWith("tiles clear: 64 tiles (")) << cleared.out.constData();
    EXPECT_TRUE(RunCli({"tiles", "info", "--cache", cache}).out.contains("tiles: 0\n"));
    EXPECT_TRUE(QFile::exists(mine.fileName()));
}

TEST(CliTiles, TheCacheIsThePlayersByDefault)
{
    QTemporaryDir home;
    const QByteArray before = qgetenv("XDG_CACHE_HOME");
    // The program inherits this environment, so the variable is set just for the one run and put
    // back before the results are checked.
    qputenv("XDG_CACHE_HOME", home.path().toUtf8());
    const auto info = RunCli({"tiles", "info"});
    qputenv("XDG_CACHE_HOME", before);
    EXPECT_EQ(info.status, 0) << info.err.constData();
    EXPECT_TRUE(info.out.startsWith(("cache: " + home.path() + "/dashplay/tiles\n").toUtf8()))
        << info.out.constData();
}

TEST(CliTiles, WrongZoomsAndMissingRoutesAreUsageErrors)
{
    // In turn: no route, a zoom range that runs backwards, a zoom of 20, and an unknown
    // subcommand. The test makes no r.MP4, so the zooms have to be judged without a recording to
    // read.
    for (const QStringList &args :
         {QStringList{"tiles", "mbtiles", "x.mbtiles", "--zoom", "3-4"},
          QStringList{"tiles", "mbtiles", "x.mbtiles", "--route", "r.MP4", "--zoom", "9-3"},
          QStringList{"tiles", "mbtiles", "x.mbtiles", "--route", "r.MP4", "--zoom", "20"},
          QStringList{"tiles", "wipe"}}) {
        const auto r = RunCli(args);
        EXPECT_EQ(r.status, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("tiles: ")) << r.err.constData();
    }
}

} // namespace
