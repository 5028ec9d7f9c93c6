// The route map control against the real browser engine: the route model, the
// script calls a page receives, the page loading and the pictures shown
// instead of the browser.

#include "LocalHttpServer.h"
#include "MapTestSupport.h"

#include "platform/MessageEvent.h"

#include <QCoreApplication>
#include <QImage>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <clocale>
#include <string>

using drivingdata::CMapCtrl;
using maptest::ConnectionOverride;
using maptest::EvalText;
using maptest::kRecorderPage;

namespace
{

// The whole call list comes back as one text, so a single comparison covers names, order and
// arguments. JSON prints numbers in their shortest form: 126.978000 arrives as 126.978, and a
// negative zero as 0.
QString Calls(CMapCtrl &map)
{
    return EvalText(map.Browser(), QStringLiteral("JSON.stringify(window.calls)"));
}

// Waits until the page has recorded `count` calls and returns them all.
QString CallsWhenCount(CMapCtrl &map, int count)
{
    (void)maptest::WaitUntil(
        [&] {
            // An answer that is not a number converts to 0, so the poll just goes on until the
            // page can reply.
            return EvalText(map.Browser(), QStringLiteral("String(window.calls.length)")).toInt() >= count;
        },
        5000);
    // Reached after a timeout too: the caller's comparison then fails and shows the calls that did
    // arrive, which says more than a bare timeout.
    return Calls(map);
}

void AddRoute(CMapCtrl &map)
{
    // The values are picked for rounding to six decimals: -33.8688197 becomes -33.868820,
    // -151.2092956 becomes -151.209296, and the last sample rounds to zero in both coordinates,
    // once from below. The times 1000, 2000 and 3000 are what the ticks in the tests are measured
    // against.
    map.AddPoint(1000, 37.5583333, 126.9780001);
    map.AddPoint(2000, -33.8688197, -151.2092956);
    map.AddPoint(3000, 0.0000004, -0.0000004);
}

} // namespace

// ---------------------------------------------------------------------------
// Route model

TEST(MapRoute, FindSampleTakesTheLastSampleNotAfterTheTime)
{
    CMapCtrl map;
    EXPECT_EQ(map.FindSample(0), -1) << "no samples";
    map.AddPoint(1000, 1, 1);
    // Time 0 lies before the sample at 1000, yet the answer is 0 and not -1: the -1 is kept for an
    // empty route.
    EXPECT_EQ(map.FindSample(0), 0) << "one sample: always that one";
    map.AddPoint(2000, 2, 2);
    map.AddPoint(3000, 3, 3);

    struct Case {
        std::int32_t time;
        int index;
        const char *what;
    };
    // Each boundary is tried on both sides: 1999 still belongs to sample 0, 2000 already to sample
    // 1. The -1 becomes 4294967295 when read as unsigned, which is past 3000, so it finds the last
    // sample.
    const Case cases[] = {
        {0, 0, "before the first sample"},
        {1999, 0, "before the second sample"},
        {2000, 1, "at the second sample"},
        {2999, 1, "between second and third"},
        {3000, 2, "at the last sample"},
        {86400000, 2, "past the last sample"},
        {-1, 2, "a negative time compares as a large unsigned one"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(map.FindSample(c.time), c.index) << c.what;
}

TEST(MapRoute, AddPointDropsAnyRepeatedTimeAndCopyPointsCopiesTheRoute)
{
    CMapCtrl map;
    map.AddPoint(1000, 1, 10);
    map.AddPoint(2000, 2, 20);
    map.AddPoint(1000, 9, 90); // not the last sample's time, still known
    map.AddPoint(2000, 9, 90);
    map.AddPoint(3000, 3, 30);
    // Five points went in and two were dropped. The values below show that the first point of a
    // time wins: latitude 1 was not overwritten by the later 9.
    ASSERT_EQ(map.Samples().size(), 3);
    EXPECT_EQ(map.Samples()[0].latitude, 1);
    EXPECT_EQ(map.Samples()[1].longitude, 20);
    EXPECT_EQ(map.Samples()[2].time, 3000u);

    CMapCtrl copy;
    // A sample of the copy's own, so that the size of 3 after CopyPoints proves the old route was
    // replaced; appending would give 4.
    copy.AddPoint(5, 5, 5);
    copy.CopyPoints(map);
    ASSERT_EQ(copy.Samples().size(), 3);
    EXPECT_EQ(copy.Samples()[2].latitude, 3);

    map.ResetTrack();
    EXPECT_TRUE(map.Samples().isEmpty());
    EXPECT_EQ(map.CurrentIndex(), 0);
    // No sample has index -1, so after a reset even sample 0 differs from the last one sent and
    // goes out again.
    EXPECT_EQ(map.LastSentIndex(), -1);
    EXPECT_EQ(copy.Samples().size(), 3) << "the copy is independent";
    // Time 3000 reached this control through CopyPoints alone, so dropping the point shows that
    // the set of known times was filled along with the samples.
    copy.AddPoint(3000, 7, 7);
    EXPECT_EQ(copy.Samples().size(), 3) << "the copy knows the times it copied";
}

// A collected route replaces the old one, under the same rule as AddPoint.
TEST(MapRoute, SetRouteReplacesTheRouteAndDropsRepeatedTimes)
{
    CMapCtrl map;
    map.AddPoint(500, 5, 50);
    // One repeat is apart from its first occurrence (1000) and one directly follows it (3000).
    // Both must go, which leaves three of the five.
    map.SetRoute({{1000, 1, 10}, {2000, 2, 20}, {1000, 9, 90}, {3000, 3, 30}, {3000, 9, 90}});
    ASSERT_EQ(map.Samples().size(), 3);
    EXPECT_EQ(map.Samples()[0].time, 1000u);
    EXPECT_EQ(map.Samples()[0].latitude, 1);
    EXPECT_EQ(map.Samples()[2].longitude, 30);
    map.AddPoint(500, 6, 60);
    EXPECT_EQ(map.Samples().size(), 4) << "the old route's times are forgotten";
    map.SetRoute({});
    EXPECT_TRUE(map.Samples().isEmpty());
}

TEST(MapRoute, CoordinatesAreSixDecimalsInTheCLocaleWhateverTheUserLocale)
{
    // Copied into a string because setlocale returns a pointer to storage that a later call may
    // overwrite. Both the C locale and Qt's default are process-wide, so both have to be put back.
    const std::string savedC = std::setlocale(LC_ALL, nullptr);
    const QLocale savedQt;
    // German writes a decimal comma, which would break a coordinate handed to a script. The
    // machine needs this locale installed: without it the test fails here instead of passing
    // without having tried anything.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    struct Case {
        double value;
        const char *text;
    };
    // Besides rounding, the table covers trailing zeros that must stay, a number over a thousand
    // that a locale could group, and a tiny negative value that keeps its sign as -0.000000.
    const Case cases[] = {
        {37.5583333, "37.558333"}, {-151.2092956, "-151.209296"}, {126.97800049, "126.978000"},
        {0.0, "0.000000"},         {1234.5, "1234.500000"},       {-0.0000004, "-0.000000"},
    };
    QStringList values;
    QList<int> types;
    for (const Case &c : cases)
        CMapCtrl::AppendCoordinate(values, types, c.value);

    // Restored before the assertions, since a failing ASSERT leaves the function and the tests
    // after it would run in German.
    std::setlocale(LC_ALL, savedC.c_str());
    QLocale::setDefault(savedQt);
    // Guards the indexing below. The types list is filled in step with the values, one entry for
    // each coordinate.
    ASSERT_EQ(values.size(), std::size(cases));
    for (qsizetype i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i], QLatin1String(cases[i].text));
        EXPECT_EQ(types[i], drivingdata::SimpleBrowser::kScriptDouble);
    }
}

// ---------------------------------------------------------------------------
// Script calls, as the page receives them

class MapScriptCalls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        map.resize(300, 200);
        map.show();
        map.SetPageHtml(QString::fromUtf8(kRecorderPage));
        ASSERT_TRUE(maptest::WaitUntil([&] { return map.IsPageLoaded(); }, 2000));
        // A written page counts as loaded before its scripts have necessarily run, so the tests
        // also wait until a function of the page exists.
        ASSERT_TRUE(maptest::WaitForFunction(map.Browser(), QStringLiteral("DrawCurrent")));
    }

    // Declared before the map, so it is constructed first and destroyed last: the control sees the
    // forced connection state for its whole life.
    ConnectionOverride online{true};
    CMapCtrl map;
};

TEST_F(MapScriptCalls, TheRouteAndThePositionReachThePageLastValueFirst)
{
    // With drawing on, ResetTrack also tells the page, which gives the leading "Reset" in the
    // expected list.
    map.SetDrawLine(true);
    map.ResetTrack();
    AddRoute(map);
    map.DrawTrack();
    // Seven ticks for three calls: 0, 500 and 1999 fall on sample 0, 2000 and 2500 on sample 1,
    // 99999 and 100000 on sample 2. With Reset and DrawPoly that makes the five calls waited for.
    for (const std::int32_t t : {0, 500, 1999, 2000, 2500, 99999, 100000})
        map.ShowPosition(t);

    // DrawPoly lists latitude, longitude of sample 0 first; the page gets
    // longitude and latitude of the last sample first. DrawCurrent gets
    // longitude, latitude. Each sample is sent once while it stays current.
    EXPECT_EQ(CallsWhenCount(map, 5),
              QStringLiteral("[[\"Reset\"],"
                             "[\"DrawPoly\",0,0,-151.209296,-33.86882,126.978,37.558333],"
                             "[\"DrawCurrent\",126.978,37.558333],"
                             "[\"DrawCurrent\",-151.209296,-33.86882],"
                             "[\"DrawCurrent\",0,0]]"));
    EXPECT_EQ(map.CurrentIndex(), 2);
    EXPECT_EQ(map.LastSentIndex(), 2);
}

TEST_F(MapScriptCalls, AfterAResetTheFirstTickSendsThePositionAgain)
{
    AddRoute(map);
    map.ShowPosition(1500);
    // Still sample 0, so nothing is sent. The same time after the reset is sent, though its
    // coordinates are unchanged, because the reset forgot the last sent index.
    map.ShowPosition(1600);
    map.ResetTrack(); // drawing off: no "Reset" for the page
    AddRoute(map);
    map.ShowPosition(1600);
    map.DrawTrack(); // sent whatever the drawing flag says
    EXPECT_EQ(CallsWhenCount(map, 3),
              QStringLiteral("[[\"DrawCurrent\",126.978,37.558333],"
                             "[\"DrawCurrent\",126.978,37.558333],"
                             "[\"DrawPoly\",0,0,-151.209296,-33.86882,126.978,37.558333]]"));
}

TEST_F(MapScriptCalls, NothingIsSentOfflineOrWithoutSamples)
{
    map.ShowPosition(1000); // no samples
    online.Set(false);
    // The control notices a changed connection with some delay, so the tick must wait until it
    // considers itself offline.
    ASSERT_TRUE(maptest::WaitUntil([&] { return map.IsOffline(); }, 2000));
    AddRoute(map);
    map.ShowPosition(1000);
    // A tick while offline must not be recorded as sent, or that sample would be skipped once the
    // connection is back.
    EXPECT_EQ(map.LastSentIndex(), -1);

    online.Set(true);
    ASSERT_TRUE(maptest::WaitUntil([&] { return !map.IsOffline(); }, 2000));
    map.ShowPosition(2000);
    // Exactly one call: the tick made while offline was dropped, not queued for later.
    EXPECT_EQ(CallsWhenCount(map, 1), QStringLiteral("[[\"DrawCurrent\",-151.209296,-33.86882]]"));
}

TEST_F(MapScriptCalls, AnEmptyRouteDrawsAnEmptyPolyline)
{
    map.DrawTrack();
    EXPECT_EQ(CallsWhenCount(map, 1), QStringLiteral("[[\"DrawPoly\"]]"));
}

TEST(MapPage, APageWithoutTheFunctionsIsLeftAlone)
{
    ConnectionOverride online(true);
    CMapCtrl map;
    map.SetDrawLine(true);
    // This page defines DrawCurrent but neither Reset nor DrawPoly, so the reset and the polyline
    // below have nothing to call. The position after them must still get through.
    map.SetPageHtml(QStringLiteral("<html><body><script>window.alive = 'yes';"
                                   "function DrawCurrent(lon, lat) { window.pos = lon + ',' + lat; }"
                                   "</script></body></html>"));
    ASSERT_TRUE(maptest::WaitUntil([&] { return map.IsPageLoaded(); }, 2000));
    AddRoute(map);
    map.ResetTrack();
    AddRoute(map);
    map.DrawTrack();
    map.ShowPosition(2000);
    // The fallback to '' turns a variable not yet set into an empty text, which is what the loop
    // tests for.
    ASSERT_TRUE(maptest::WaitUntil(
        [&] { return !EvalText(map.Browser(), QStringLiteral("window.pos || ''")).isEmpty(); }, 5000));
    EXPECT_EQ(EvalText(map.Browser(), QStringLiteral("window.pos")), QStringLiteral("-151.209296,-33.86882"));
    // Still set, so the calls without a target neither broke the page nor replaced it.
    EXPECT_EQ(EvalText(map.Browser(), QStringLiteral("window.alive")), QStringLiteral("yes"));
}

// ---------------------------------------------------------------------------
// Page loading

TEST(MapLoading, AWrittenPageCountsAsLoadedAtOnceAndShowsAtTheNextCheck)
{
    ConnectionOverride online(true);
    CMapCtrl map;
    map.resize(200, 100);
    map.show();
    EXPECT_FALSE(map.IsLoadRequested());
    map.SetPageHtml(QString::fromUtf8(kRecorderPage));
    EXPECT_EQ(map.GetPageMode(), CMapCtrl::PageMode::Html);
    EXPECT_EQ(map.PageAddress(), QLatin1String("memory://"));
    EXPECT_TRUE(map.IsLoadRequested());
    EXPECT_FALSE(map.IsPageLoaded()) << "loading is a posted request";
    // One pass of the event loop delivers the posted request. Showing the browser is a separate
    // step, which is why the next two checks differ.
    QCoreApplication::processEvents();
    EXPECT_TRUE(map.IsPageLoaded());
    EXPECT_FALSE(map.IsBrowserShown());
    ASSERT_TRUE(maptest::WaitUntil([&] { return map.IsBrowserShown(); }, 2000));
    EXPECT_TRUE(map.Browser()->isVisible());
    // The browser reaches one pixel past the control on each side: a 200x100 control gives 202x102
    // at (-1, -1).
    EXPECT_EQ(map.Browser()->geometry(), QRect(-1, -1, 202, 102));
}

// Held web views: no browser (no web engine) until released; what the map was
// given meanwhile is there when its browser comes.
TEST(MapLoading, HeldWebViewsComeOnReleaseWithThePageAndTheRoute)
{
    ConnectionOverride online(true);
    // The hold applies to the process, not to one control. The checks up to the release are
    // EXPECTs, which carry on after a failure, so the release is reached and later tests get their
    // browsers.
    CMapCtrl::HoldWebViews();
    CMapCtrl map;
    map.resize(200, 100);
    map.show();
    map.SetDrawLine(true);
    map.SetPageHtml(QString::fromUtf8(kRecorderPage));
    map.ResetTrack(); // before the route: dropped with what came before it
    AddRoute(map);
    map.DrawTrack();
    QCoreApplication::processEvents();
    EXPECT_FALSE(map.IsBrowserCreated());
    EXPECT_FALSE(map.IsPageLoaded()) << "no page without a browser";
    {
        CMapCtrl gone; // a held control that goes before the release
    }
    CMapCtrl::ReleaseWebViews();
    EXPECT_FALSE(CMapCtrl::WebViewsHeld());
    ASSERT_TRUE(map.IsBrowserCreated());
    ASSERT_TRUE(maptest::WaitUntil([&] { return map.IsBrowserShown(); }, 5000));
    EXPECT_EQ(map.Browser()->geometry(), QRect(-1, -1, 202, 102));
    const QString calls = CallsWhenCount(map, 2);
    EXPECT_TRUE(calls.startsWith(QStringLiteral("[[\"Reset\"")) && calls.contains(QStringLiteral("DrawPoly")))
        << calls.toStdString();
    CMapCtrl later;
    EXPECT_TRUE(later.IsBrowserCreated()) << "made after the release";
}

TEST(MapLoading, APageAddressCountsAsLoadedWhenTheBrowserHasIt)
{
    ConnectionOverride online(true);
    LocalHttpServer server;
    server.SetPage(QStringLiteral("/map.html"), kRecorderPage);
    CMapCtrl map;
    map.show();
    const QString address = server.Url(QStringLiteral("/map.html")).toString();

    // A burst of requests (a source set three times, and more posted) loads
    // the page once.
    map.SetPageUrl(address);
    map.SetPageUrl(address);
    map.SetPageUrl(address);
    // Posted events belong to the event loop, which deletes them after delivery.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::postEvent(&map, new platform::MessageEvent(CMapCtrl::kLoadRequestMessage, 0, 0));
    EXPECT_EQ(map.GetPageMode(), CMapCtrl::PageMode::Url);
    EXPECT_EQ(map.PageAddress(), address);
    EXPECT_FALSE(map.IsPageLoaded());

    ASSERT_TRUE(maptest::WaitUntil([&] { return map.IsPageLoaded(); }, 10000));
    ASSERT_TRUE(maptest::WaitUntil([&] { return map.IsBrowserShown(); }, 2000));
    maptest::Spin(1200); // two more checks: a loaded page is not asked for again
    map.SetPageUrl(address);
    // Time for a second request to reach the server, if setting the same address again caused one.
    maptest::Spin(100);
    EXPECT_EQ(server.RequestCount(QStringLiteral("/map.html")), 1)
        << server.Requests().join(QLatin1Char(' ')).toStdString();

    map.ShowPosition(0); // no samples, no no-GPS picture: nothing to do
    AddRoute(map);
    map.ShowPosition(0);
    EXPECT_EQ(CallsWhenCount(map, 1), QStringLiteral("[[\"DrawCurrent\",126.978,37.558333]]"));
}

TEST(MapLoading, OfflineNothingLoadsAndTheLoadIsRetriedWhenTheConnectionReturns)
{
    ConnectionOverride online(false);
    LocalHttpServer server;
    server.SetPage(QStringLiteral("/map.html"), kRecorderPage);
    CMapCtrl map;
    map.show();
    map.SetPageUrl(server.Url(QStringLiteral("/map.html")).toString());
    ASSERT_TRUE(maptest::WaitUntil([&] { return map.IsOffline(); }, 2000));
    // Leaves time for the control to check again while offline. The server must see no request at
    // all, not merely a failed page.
    maptest::Spin(600);
    EXPECT_FALSE(map.IsPageLoaded());
    EXPECT_FALSE(map.IsBrowserShown());
    EXPECT_EQ(server.Requests().size(), 0);

    online.Set(true);
    // No new SetPageUrl is made: the control has to remember the address and start the load by
    // itself.
    ASSERT_TRUE(maptest::WaitUntil([&] { return map.IsBrowserShown(); }, 10000));
    EXPECT_FALSE(map.IsOffline());
    EXPECT_TRUE(map.IsPageLoaded());
}

TEST(MapLoading, APageSlowerThanTheCheckIntervalIsNotStartedAgain)
{
    ConnectionOverride online(true);
    // A server that answers only after two checks went by.
    LocalHttpServer server;
    server.SetPage(QStringLiteral("/slow.html"), kRecorderPage);
    server.SetDelay(1300);
    CMapCtrl map;
    map.SetPageUrl(server.Url(QStringLiteral("/slow.html")).toString());
    ASSERT_TRUE(maptest::WaitUntil([&] { return map.IsPageLoaded(); }, 10000));
    // Loading starts again only if the control takes a page under way for one not yet asked for.
    // The map is never shown here, so loading does not depend on its visibility.
    EXPECT_EQ(server.RequestCount(QStringLiteral("/slow.html")), 1);
}

// ---------------------------------------------------------------------------
// Pictures

class MapPictures : public ::testing::Test
{
protected:
    // Opaque, clearly different colours, so one pixel tells which picture was drawn.
    static constexpr QRgb kBackground = 0xFF800000;
    static constexpr QRgb kNoConnect = 0xFF0000C0;
    static constexpr QRgb kNoGps = 0xFF00A000;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        map.resize(200, 120);
        map.show();
        ASSERT_TRUE(map.SetPicture(CMapCtrl::kPictureBackground, Picture("back.bmp", 100, 80, kBackground)));
        ASSERT_TRUE(
            map.SetPicture(CMapCtrl::kPictureNoConnect, Picture("noconnect.png", 40, 30, kNoConnect)));
    }

    QString Picture(const char *name, int width, int height, QRgb colour)
    {
        QImage image(width, height, QImage::Format_RGB32);
        // The format follows from the file's suffix. BMP and PNG both keep colours exactly, so
        // pixels can be compared for equality.
        image.fill(colour);
        const QString path = dir.filePath(QString::fromLatin1(name));
        image.save(path);
        return path;
    }

    // Centred in the 200x120 control, the 100x80 background covers x 50 to 149 and y 20 to 99, and
    // a 40x30 status picture x 80 to 119 and y 45 to 74. So (100, 60) hits the status picture and
    // (100, 28) just the background.
    QRgb Centre() { return map.grab().toImage().pixel(100, 60); }
    // Inside the background picture, outside the status pictures.
    QRgb Ring() { return map.grab().toImage().pixel(100, 28); }

    ConnectionOverride online{true};
    QTemporaryDir dir;
    CMapCtrl map;
};

TEST_F(MapPictures, TheNoConnectPictureShowsUntilThePageIsLoaded)
{
    map.grab().save(QStringLiteral("/tmp/map-noconnect.png"));
    EXPECT_EQ(Centre(), kNoConnect);
    EXPECT_EQ(Ring(), kBackground);

    map.SetPageHtml(QString::fromUtf8(kRecorderPage));
    ASSERT_TRUE(maptest::WaitUntil([&] { return map.IsBrowserShown(); }, 2000));
    // grab() paints child widgets as well, so a visible browser would cover the pixels being
    // tested.
    map.Browser()->hide(); // look at the control's own drawing
    EXPECT_EQ(Centre(), kBackground);

    online.Set(false);
    ASSERT_TRUE(maptest::WaitUntil([&] { return map.IsOffline(); }, 2000));
    EXPECT_FALSE(map.IsBrowserShown());
    // The page had been loaded, but losing the connection is enough to bring the picture back.
    EXPECT_EQ(Centre(), kNoConnect);
}

TEST_F(MapPictures, TheNoGpsPictureReplacesTheBrowserForARecordingWithoutFixes)
{
    EXPECT_FALSE(map.HasNoGpsPicture());
    EXPECT_FALSE(map.SetPicture(CMapCtrl::kPictureNoGps, dir.filePath(QStringLiteral("missing.bmp"))));
    EXPECT_FALSE(map.HasNoGpsPicture());
    // The file itself is good, so it is the picture number that is refused.
    EXPECT_FALSE(map.SetPicture(3, Picture("other.bmp", 4, 4, kNoGps)));
    ASSERT_TRUE(map.SetPicture(CMapCtrl::kPictureNoGps, Picture("nogps.bmp", 40, 30, kNoGps)));
    EXPECT_TRUE(map.HasNoGpsPicture());

    map.SetPageHtml(QString::fromUtf8(kRecorderPage));
    ASSERT_TRUE(maptest::WaitUntil([&] { return map.IsBrowserShown(); }, 2000));

    // The player has read a data track without a valid fix.
    map.ResetTrack();
    // It takes both: data reported as collected and an empty route. Without the report, an empty
    // route could simply be one still being read.
    map.SetDataCollected(true);
    ASSERT_TRUE(maptest::WaitUntil([&] { return !map.IsBrowserShown(); }, 2000));
    EXPECT_FALSE(map.Browser()->isVisible());
    EXPECT_EQ(Centre(), kNoGps);
    EXPECT_EQ(Ring(), kBackground);

    // The next recording has fixes.
    map.SetDataCollected(false);
    // One sample is enough for the route to count as having fixes.
    map.AddPoint(0, 1, 2);
    map.SetDataCollected(true);
    ASSERT_TRUE(maptest::WaitUntil([&] { return map.IsBrowserShown(); }, 2000));

    // A position tick on an empty route hides the browser at once.
    map.ResetTrack();
    // No waiting here: the tick itself must hide the browser, without the next periodic check.
    map.ShowPosition(0);
    EXPECT_FALSE(map.IsBrowserShown());
}

TEST_F(MapPictures, WithoutANoGpsPictureTheMapStaysForARecordingWithoutFixes)
{
    map.SetPageHtml(QString::fromUtf8(kRecorderPage));
    map.SetDataCollected(true);
    ASSERT_TRUE(maptest::WaitUntil([&] { return map.IsBrowserShown(); }, 2000));
    // The same tick that hides the browser when a no-GPS picture is set. Without one there is
    // nothing to show in its place, so the browser stays.
    map.ShowPosition(0);
    EXPECT_TRUE(map.IsBrowserShown());
}
