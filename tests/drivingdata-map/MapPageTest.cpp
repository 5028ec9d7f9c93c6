// The default skin's map page in the real browser engine, fed by the route
// map control as the player feeds it. Tile servers are out of reach here: the
// page must work without its tiles.

#include "LocalHttpServer.h"
#include "LocalTileServer.h"
#include "MapTestSupport.h"
#include "MbTilesFixture.h"

#include "drivingdata/map/MapTiles.h"

#include <QBuffer>

#include <QDesktopServices>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>

#include <cmath>

using drivingdata::CMapCtrl;
using maptest::EvalText;

namespace
{

// Collects the links handed to the desktop's browser.
class LinkCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // Called by name through Qt's meta-object system, so it has to be a slot taking one QUrl. That
    // is also why the class carries Q_OBJECT and the generated moc file is included at the end.
    void Open(const QUrl &url) { urls.append(url); }
};

QString MapPage()
{
    QFile file(QStringLiteral(DASHPLAY_MAP_PAGE));
    // An unreadable file gives an empty string, not a failure here; the fixture's SetUp turns that
    // into a message naming the path. The file is read anew on each call.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

class MapPageTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The connection state is forced before the map exists and released after the map is
        // deleted, so the control never sees the machine's real one. One map serves the whole
        // suite, so the browser and the page are started once.
        s_online = new maptest::ConnectionOverride(true);
        s_map = new CMapCtrl;
        s_map->resize(480, 320);
        s_map->SetDrawLine(true);
        s_map->show();
        s_map->SetPageHtml(MapPage());
    }

    static void TearDownTestSuite()
    {
        delete s_map;
        delete s_online;
    }

    void SetUp() override
    {
        // Checked first, since an empty page would otherwise show up as a timeout in the waits
        // below, with no hint of the cause.
        ASSERT_FALSE(MapPage().isEmpty()) << DASHPLAY_MAP_PAGE;
        ASSERT_TRUE(maptest::WaitUntil([] { return s_map->IsBrowserShown(); }, 5000));
        ASSERT_TRUE(maptest::WaitForFunction(s_map->Browser(), QStringLiteral("MapState")));
        // The page is not loaded anew between tests. With drawing on, this clears the control's
        // samples and also sends Reset to the page, so a test does not find the previous route.
        map().ResetTrack();
    }

    static CMapCtrl &map() { return *s_map; }

    // The page's own state once the calls so far have run.
    QJsonObject State()
    {
        // The state is passed as JSON text because EvalText hands back a string.
        const QString json = EvalText(map().Browser(), QStringLiteral("JSON.stringify(MapState())"));
        return QJsonDocument::fromJson(json.toUtf8()).object();
    }

    // Latitude first, as MapState reports points; the script calls carry longitude first. Exact
    // comparison of the doubles works because both sides are read from the same decimals, at most
    // six of them.
    static QJsonArray Point(double lat, double lon) { return QJsonArray{lat, lon}; }

    // Pointers, because a widget can be constructed only once the application object exists, which
    // is later than the initialisation of static objects.
    static inline maptest::ConnectionOverride *s_online = nullptr;
    static inline CMapCtrl *s_map = nullptr;
};

TEST_F(MapPageTest, IsOnePageWithItsMapLibraryWithinTheWrittenPageLimit)
{
    const QString page = MapPage();
    // Measured in UTF-8 bytes, because a character outside ASCII takes more than one and the
    // character count would be too low.
    EXPECT_LT(page.toUtf8().size(), 2 * 1024 * 1024);
    EXPECT_FALSE(page.contains(QLatin1String("/*@LEAFLET"))) << "a marker was not replaced";
    // Asks the running page, not its text: the library must have been executed, not merely
    // included.
    EXPECT_EQ(EvalText(map().Browser(), QStringLiteral("typeof L.map")), QStringLiteral("function"));
    for (const char *function : {"Reset", "DrawPoly", "DrawCurrent"})
        EXPECT_EQ(EvalText(map().Browser(), QStringLiteral("typeof window.%1").arg(QLatin1String(function))),
                  QStringLiteral("function"));
    // typeof yields "undefined" for a name that was never declared, where using the name directly
    // would throw.
    EXPECT_EQ(EvalText(map().Browser(), QStringLiteral("typeof qt")), QStringLiteral("undefined"))
        << "no native object reaches the page";
}

TEST_F(MapPageTest, TheRouteIsThePolylineInOrderAndThePositionTheMarker)
{
    // A drive through Seoul, one point south of the equator and west of
    // Greenwich to keep the signs honest.
    map().AddPoint(0, 37.5665001, 126.9780004);
    map().AddPoint(1000, 37.5670006, 126.9790001);
    map().AddPoint(2000, 37.5681234, 126.9805678);
    map().DrawTrack();
    map().ShowPosition(1500);
    // Script calls run in the page some time after they are made, so the state is polled. The
    // marker is sent last; once it is there, the polyline has been handled too.
    ASSERT_TRUE(maptest::WaitUntil([&] { return !State().value(QLatin1String("current")).isNull(); }));

    QJsonObject state = State();
    // The control sends the last sample first with longitude leading, and the page must turn that
    // back into driving order with latitude leading. The values are the rounded ones: 37.5670006
    // comes out as 37.567001.
    EXPECT_EQ(state.value(QLatin1String("route")).toArray(),
              (QJsonArray{Point(37.5665, 126.978), Point(37.567001, 126.979), Point(37.568123, 126.980568)}));
    // Tick 1500 lies between the samples at 1000 and 2000, so the earlier one is the position.
    EXPECT_EQ(state.value(QLatin1String("current")).toArray(), Point(37.567001, 126.979));

    // The whole route is in view.
    const QStringList view = state.value(QLatin1String("view")).toString().split(QLatin1Char(','));
    // The view is the text "west,south,east,north", so the first two edges must lie at or below
    // the route's smallest longitude and latitude, and the last two at or above the largest.
    ASSERT_EQ(view.size(), 4);
    EXPECT_LE(view[0].toDouble(), 126.978);
    EXPECT_LE(view[1].toDouble(), 37.5665);
    EXPECT_GE(view[2].toDouble(), 126.980568);
    EXPECT_GE(view[3].toDouble(), 37.568123);

    // Past the last sample, which then stays the position.
    map().ShowPosition(5000);
    ASSERT_TRUE(maptest::WaitUntil(
        [&] { return State().value(QLatin1String("current")).toArray() == Point(37.568123, 126.980568); }));

    map().ResetTrack();
    ASSERT_TRUE(maptest::WaitUntil([&] { return State().value(QLatin1String("current")).isNull(); }));
    EXPECT_TRUE(State().value(QLatin1String("route")).toArray().isEmpty());

    // A route of one point in the south and west: swapped coordinates or a lost sign would show at
    // once, and a polyline with a single point has to be accepted.
    map().AddPoint(0, -33.8688197, -151.2092956);
    map().DrawTrack();
    map().ShowPosition(0);
    ASSERT_TRUE(maptest::WaitUntil([&] { return !State().value(QLatin1String("current")).isNull(); }));
    EXPECT_EQ(State().value(QLatin1String("route")).toArray(), QJsonArray{Point(-33.86882, -151.209296)});
    EXPECT_EQ(State().value(QLatin1String("current")).toArray(), Point(-33.86882, -151.209296));
}

TEST_F(MapPageTest, TheMarkerBringsTheViewAlongWhenItLeavesIt)
{
    map().AddPoint(0, 48.8566, 2.3522);
    map().AddPoint(1000, 48.8606, 2.3376);
    map().DrawTrack();
    map().ShowPosition(0);
    // The page must be done with the polyline before the view is moved below, or fitting the route
    // could undo the move.
    ASSERT_TRUE(maptest::WaitUntil([&] { return !State().value(QLatin1String("current")).isNull(); }));

    // The user looks somewhere else, close up.
    EvalText(map().Browser(), QStringLiteral("RouteMap.setView([51.5, -0.12], 16, {animate: false}); 1"));
    // The new position is near Paris while the view is at London in zoom 16, so the marker is far
    // outside it.
    map().ShowPosition(1000);
    // Strictly inside on all four sides; a marker exactly on the edge would not count as followed.
    const auto inView = [&] {
        const QStringList view = State().value(QLatin1String("view")).toString().split(QLatin1Char(','));
        return view.size() == 4 && view[0].toDouble() < 2.3376 && view[2].toDouble() > 2.3376 &&
               view[1].toDouble() < 48.8606 && view[3].toDouble() > 48.8606;
    };
    EXPECT_TRUE(maptest::WaitUntil(inView, 5000));
    EXPECT_EQ(State().value(QLatin1String("zoom")).toInt(), 16) << "following keeps the user's zoom";
}

// Where the middle of the route lies in the view, against the middle of the
// view's box, in the page's pixels.
QPointF RouteMiddleOffCentre(drivingdata::SimpleBrowser *browser)
{
    // Computed inside the page, since only its map can turn a coordinate into a pixel of the
    // current view. The two numbers come back as one comma-separated text.
    const QStringList xy =
        EvalText(browser,
                 QStringLiteral("(function () {"
                                "  var box = RouteMap.getContainer();"
                                "  var middle = L.latLngBounds(MapState().route).getCenter();"
                                "  var p = RouteMap.latLngToContainerPoint(middle);"
                                "  return (p.x - box.clientWidth / 2) + ',' + (p.y - box.clientHeight / 2);"
                                "})()"))
            .split(QLatin1Char(','));
    // An answer that cannot be read becomes a huge offset, so the callers' tolerance check fails
    // and they go on polling.
    return xy.size() == 2 ? QPointF(xy[0].toDouble(), xy[1].toDouble()) : QPointF(1e9, 1e9);
}

// Whether the whole route lies in the view: the view's bounds as the page
// sees them ("west,south,east,north").
bool RouteInView(const QString &view, double west, double south, double east, double north)
{
    // Fewer or more than four edges means there is no usable view yet, which counts as not in
    // view.
    const QStringList edges = view.split(QLatin1Char(','));
    return edges.size() == 4 && edges[0].toDouble() <= west && edges[1].toDouble() <= south &&
           edges[2].toDouble() >= east && edges[3].toDouble() >= north;
}

// The large map window loads its page and gets its route while it was never
// shown, in a stand-in box; it is shown later at its own size, and may be
// resized. Each time the route must be fitted to the box the driver sees.
TEST(MapPageShownLaterTest, TheRouteIsFittedAgainWhenTheViewIsShownOrResized)
{
    maptest::ConnectionOverride online(true);
    CMapCtrl map;
    map.resize(960, 604);
    map.SetDrawLine(true);
    map.SetPageHtml(MapPage());
    // True although the control itself has not been shown: the flag tells that the control has
    // switched to its browser, not that a window is on the screen.
    ASSERT_TRUE(maptest::WaitUntil([&] { return map.IsBrowserShown(); }, 5000));
    ASSERT_TRUE(maptest::WaitForFunction(map.Browser(), QStringLiteral("MapState")));
    map.AddPoint(0, 48.8566, 2.3522);
    map.AddPoint(1000, 48.8606, 2.3376);
    map.DrawTrack();
    // Lets the page fit the route to the present box first, so that showing the window has
    // something to correct.
    maptest::Spin(100);

    // Fitted to the control's present size (the page is a pixel larger on
    // each side), not to the box it had before.
    const auto fitted = [&] {
        const QString box =
            EvalText(map.Browser(), QStringLiteral("(function () { var b = RouteMap.getContainer();"
                                                   " return b.clientWidth + 'x' + b.clientHeight; })()"));
        // The 2 is the browser's extra pixel on each side: 360x240 must give "362x242". Until the
        // page has taken on the new size, an offset measured in it says nothing, so the size is
        // tested first.
        if (box != QStringLiteral("%1x%2").arg(map.width() + 2).arg(map.height() + 2))
            return false;
        const QPointF off = RouteMiddleOffCentre(map.Browser());
        const QString view = EvalText(map.Browser(), QStringLiteral("MapState().view"));
        // Two pixels of tolerance, because the middle of the coordinates and the middle of the
        // projected route are not quite the same. Being centred is not enough: at too close a zoom
        // the ends would stick out, hence the check of the edges.
        return std::abs(off.x()) < 2 && std::abs(off.y()) < 2 &&
               RouteInView(view, 2.3376, 48.8566, 2.3522, 48.8606);
    };
    const auto zoom = [&] {
        return EvalText(map.Browser(), QStringLiteral("String(RouteMap.getZoom())")).toInt();
    };
    map.show();
    EXPECT_TRUE(maptest::WaitUntil(fitted, 15000)) << "shown";
    // Read after the fit, so it belongs to the large box and can be compared with the zoom after
    // shrinking.
    const int shownZoom = zoom();

    map.resize(360, 240);
    EXPECT_TRUE(maptest::WaitUntil(fitted, 15000)) << "resized";
    EXPECT_LT(zoom(), shownZoom) << "a smaller box shows the route from further away";
}

TEST_F(MapPageTest, TheAttributionLinkOpensInTheDesktopBrowser)
{
    LinkCatcher catcher;
    // From here on https links opened through QDesktopServices go to the catcher's Open slot, so
    // no real browser is started.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
    const QUrl before = map().Browser()->View()->url();
    EXPECT_TRUE(EvalText(map().Browser(),
                         QStringLiteral("document.querySelector('.leaflet-control-attribution').textContent"))
                    .contains(QStringLiteral("© OpenStreetMap contributors")));
    ASSERT_TRUE(maptest::ClickElement(
        map().Browser(), QStringLiteral(".leaflet-control-attribution a[href*=\"openstreetmap\"]")));
    EXPECT_TRUE(maptest::WaitUntil([&] { return !catcher.urls.isEmpty(); }, 3000));
    // The registration is process-wide and points to a local object, so it is dropped before the
    // next assertion, which may leave the function.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl(QStringLiteral("https://www.openstreetmap.org/copyright")));
    // Gives a navigation inside the view time to show itself before the address is compared.
    maptest::Spin(200);
    EXPECT_EQ(map().Browser()->View()->url(), before) << "the map stays";
    EXPECT_EQ(EvalText(map().Browser(), QStringLiteral("typeof MapState")), QStringLiteral("function"));
}

// Records the addresses the page asks the engine for.
class RequestRecorder : public QWebEngineUrlRequestInterceptor
{
public:
    // Just takes a note: the request is neither blocked nor redirected and goes on as usual.
    void interceptRequest(QWebEngineUrlRequestInfo &info) override { urls.append(info.requestUrl()); }
    QList<QUrl> urls;
};

TEST_F(MapPageTest, TilesOfTheRoutesPlaceComeThroughTheApplication)
{
    LocalHttpServer server;
    drivingdata::TileSettings settings;
    // The server has no pages and answers 404 to every tile. That is enough, because it records
    // the path before it looks for an answer.
    settings.url = server.Url(QString()).toString() + QStringLiteral("/t/{z}/{x}/{y}.png");
    drivingdata::SetTileSettings(settings);
    RequestRecorder recorder;
    QWebEngineProfile *profile = map().Browser()->View()->page()->profile();
    profile->setUrlRequestInterceptor(&recorder);
    map().AddPoint(0, 37.5665, 126.978);
    map().AddPoint(1000, 37.5700, 126.9850);
    map().DrawTrack();
    // Worked out again on each poll, because the page may still be changing its zoom.
    const auto tileAt = [&] {
        // Tile numbers of the route's middle at the zoom the page chose.
        const int zoom = State().value(QLatin1String("zoom")).toInt();
        // At zoom z the world is 2^z tiles wide and high, in the Web Mercator projection. At zoom
        // 10, for example, n is 1024, longitude 126.9815 gives x = 873 and latitude 37.56825 gives
        // y = 396, counted from the north.
        const double n = std::ldexp(1.0, zoom);
        const double lat = 37.56825 * M_PI / 180;
        const int x = static_cast<int>((126.9815 + 180) / 360 * n);
        const int y = static_cast<int>((1 - std::asinh(std::tan(lat)) / M_PI) / 2 * n);
        return QStringLiteral("/t/%1/%2/%3.png").arg(zoom).arg(x).arg(y);
    };
    // Kept in a variable instead of asserted, so that the interceptor, a local object, is detached
    // from the profile and the tile settings are reset whatever the result.
    const bool asked = maptest::WaitUntil([&] { return server.Requests().contains(tileAt()); }, 5000);
    profile->setUrlRequestInterceptor(nullptr);
    drivingdata::SetTileSettings({});
    EXPECT_TRUE(asked) << tileAt().toStdString() << " " << server.Requests().join(u' ').toStdString();
    // Without this the loop below would pass on an empty list. Together they show the split: the
    // page asks under the application's own scheme, while the HTTP request to the server is made
    // by the application.
    ASSERT_FALSE(recorder.urls.isEmpty());
    for (const QUrl &url : std::as_const(recorder.urls))
        EXPECT_EQ(url.scheme(), QStringLiteral("dashplay-tile")) << url.toString().toStdString();
}

TEST_F(MapPageTest, LooksLikeTheDarkSkin)
{
    map().AddPoint(0, 37.5665, 126.978);
    map().AddPoint(1000, 37.5700, 126.9850);
    map().AddPoint(2000, 37.5650, 126.9920);
    map().DrawTrack();
    map().ShowPosition(1000);
    ASSERT_TRUE(maptest::WaitUntil([&] { return !State().value(QLatin1String("current")).isNull(); }));
    // The state changes before the picture does; the pause lets the page paint.
    maptest::Spin(300);
    const QImage shot = map().grab().toImage();
    shot.save(QStringLiteral("/tmp/dashplay-map-page.png"));
    // Without tiles the map is the window colour.
    EXPECT_EQ(QColor(shot.pixel(240, 300)).name(), QStringLiteral("#1c1f24"));
    // The accent colour is on the route somewhere.
    bool accent = false;
    // Stops at the first exact match. Smoothed edges blend with the background, but the inside of
    // the line has the pure colour.
    for (int y = 0; y < shot.height() && !accent; ++y)
        for (int x = 0; x < shot.width() && !accent; ++x)
            accent = QColor(shot.pixel(x, y)).name() == QLatin1String("#3d9bff");
    EXPECT_TRUE(accent);
}

// The shipped page with its tiles from a local server instead.
QString MapPageWithTilesFrom(const LocalHttpServer &server)
{
    QString page = MapPage();
    const QString named =
        QStringLiteral("<meta name=\"tile-server\" content=\"https://tile.openstreetmap.org\">");
    // The replacement needs this exact tag. If the page writes it differently, the empty result
    // tells the caller, where an unchanged page would go on to ask the public tile server.
    if (!page.contains(named))
        return {};
    // RemovePath leaves scheme, host and port, the same form as the address being replaced.
    return page.replace(named, QStringLiteral("<meta name=\"tile-server\" content=\"%1\">")
                                   .arg(server.Url(QString()).toString(QUrl::RemovePath)));
}

TEST(MapPageTilesTest, ANoticeSaysTilesAreMissingUntilTheyCome)
{
    maptest::ConnectionOverride online(true);
    LocalHttpServer server; // every tile a 404 for now
    const QString page = MapPageWithTilesFrom(server);
    ASSERT_FALSE(page.isEmpty()) << "the page names its tile server";
    CMapCtrl map;
    map.resize(480, 320);
    map.SetDrawLine(true);
    map.show();
    map.SetPageHtml(page);
    ASSERT_TRUE(maptest::WaitUntil([&] { return map.IsBrowserShown(); }, 5000));
    ASSERT_TRUE(maptest::WaitForFunction(map.Browser(), QStringLiteral("MapState")));
    map.AddPoint(0, 37.5665, 126.978);
    map.AddPoint(1000, 37.5700, 126.9850);
    map.DrawTrack();
    map.ShowPosition(1000);
    const auto noticeShown = [&] {
        return EvalText(map.Browser(), QStringLiteral("String(MapState().tilesNotice)")) ==
               QLatin1String("true");
    };
    const auto noticeText = [&] {
        return EvalText(map.Browser(), QStringLiteral("document.getElementById('tiles-notice').innerText"));
    };
    ASSERT_TRUE(maptest::WaitUntil(noticeShown, 15000));
    EXPECT_EQ(noticeText(),
              QStringLiteral("Map tiles are not available: offline or the tile server cannot be reached"));
    EXPECT_FALSE(server.Requests().isEmpty()) << "the tiles were asked for";
    // The route and the position are drawn all the same.
    EXPECT_EQ(EvalText(map.Browser(), QStringLiteral("String(MapState().route.length)")),
              QStringLiteral("2"));
    // String(null) is the text "null", so anything else means there is a marker.
    EXPECT_NE(EvalText(map.Browser(), QStringLiteral("String(MapState().current)")), QStringLiteral("null"));

    // The server answers again: the tiles of the next view come, the notice
    // goes.
    QImage tile(256, 256, QImage::Format_RGB32);
    tile.fill(QColor(0xE0, 0xDC, 0xD0));
    QByteArray png;
    QBuffer buffer(&png);
    // The buffer must be open before the image is written to it, and the format has to be named
    // because there is no file name to tell it.
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "PNG");
    // Tile paths depend on the view and are not known beforehand, so every path gets the same
    // picture.
    server.SetOtherPages(png, "image/png");
    // Changing the zoom makes the page ask for a new set of tiles. The trailing '' makes the
    // script's result a plain text instead of the map object that setZoom returns.
    EvalText(map.Browser(), QStringLiteral("RouteMap.setZoom(RouteMap.getZoom() - 1, {animate: false}), ''"));
    EXPECT_TRUE(maptest::WaitUntil([&] { return !noticeShown(); }, 15000));
    // At least one tile really loaded, so the notice did not vanish merely because the view
    // changed.
    EXPECT_NE(EvalText(map.Browser(),
                       QStringLiteral("String(document.querySelectorAll('.leaflet-tile-loaded').length)")),
              QStringLiteral("0"));
}

// The shipped page in a map control, shown, with a route drawn.
class ShownMap
{
public:
    ShownMap()
    {
        map.resize(480, 320);
        map.SetDrawLine(true);
        map.show();
        map.SetPageHtml(MapPage());
    }
    // Returns a bool because the fatal assertions of GoogleTest need a function returning void;
    // the test wraps the call in ASSERT_TRUE.
    bool Ready()
    {
        if (!maptest::WaitUntil([&] { return map.IsBrowserShown(); }, 5000) ||
            !maptest::WaitForFunction(map.Browser(), QStringLiteral("MapState")))
            return false;
        map.AddPoint(0, 37.5665, 126.978);
        map.AddPoint(1000, 37.5700, 126.9850);
        map.DrawTrack();
        return true;
    }
    QString Eval(const QString &script) { return EvalText(map.Browser(), script); }
    // Leaflet gives this class to a tile that loaded without an error, so failed tiles are not
    // counted.
    int LoadedTiles()
    {
        return Eval(QStringLiteral("String(document.querySelectorAll('.leaflet-tile-loaded').length)"))
            .toInt();
    }
    QString Notice()
    {
        // Empty while the notice is hidden, even if its element still holds a text.
        return Eval(QStringLiteral(
            "MapState().tilesNotice ? document.getElementById('tiles-notice').innerText : ''"));
    }

    maptest::ConnectionOverride online{true};
    CMapCtrl map;
};

// The tile settings of the process while a test runs.
class TileSettingsScope
{
public:
    explicit TileSettingsScope(const drivingdata::TileSettings &settings)
    {
        drivingdata::SetTileSettings(settings);
    }
    // Goes back to the default settings, not to those in force before, so two scopes must not be
    // nested.
    ~TileSettingsScope() { drivingdata::SetTileSettings({}); }
    // A copy would reset the settings at its own end, while the original is still in use.
    TileSettingsScope(const TileSettingsScope &) = delete;
    TileSettingsScope &operator=(const TileSettingsScope &) = delete;
};

TEST(MapPageTilesTest, ARefusalOfTheServerIsANoticeInPlainWordsAndNoTile)
{
    LocalTileServer server;
    // The body starts with the PNG signature and is declared as an image, so the refusal has to be
    // recognised by its status, not by the content.
    server.Answer(403, "Forbidden", "image/png", QByteArrayLiteral("\x89PNG\r\n\x1a\nAccess blocked"));
    drivingdata::TileSettings settings;
    settings.url = server.Template();
    // Set before the map is made, so its page starts with these settings, and destroyed after it.
    TileSettingsScope scope(settings);
    ShownMap shown;
    ASSERT_TRUE(shown.Ready());
    ASSERT_TRUE(maptest::WaitUntil([&] { return shown.Notice().contains(QLatin1String("refused")); }, 15000))
        << shown.Notice().toStdString();
    EXPECT_EQ(shown.Notice(),
              QStringLiteral("The tile server 127.0.0.1 refused map tiles (HTTP 403 Forbidden). Set "
                             "TileContact in dashplay.conf to your e-mail address, or TileUrl to "
                             "another tile server, or TileSource to an MBTiles file."));
    EXPECT_EQ(shown.LoadedTiles(), 0);
    // Remembered to compare with after the zoom change: once refused, the application must leave
    // the server alone, even for tiles it has not asked for yet.
    const qsizetype asked = server.Requests().size();
    EXPECT_LE(asked, 2);
    // Another view asks nothing more, and the notice stays.
    shown.Eval(QStringLiteral("RouteMap.setZoom(RouteMap.getZoom() - 2, {animate: false}), ''"));
    // Time for a request to arrive, if the new view caused one.
    maptest::Spin(300);
    EXPECT_EQ(server.Requests().size(), asked);
    EXPECT_TRUE(shown.Notice().contains(QLatin1String("HTTP 403")));

    // A map opened later says so at once.
    ShownMap later;
    ASSERT_TRUE(later.Ready());
    EXPECT_TRUE(
        maptest::WaitUntil([&] { return later.Notice().contains(QLatin1String("HTTP 403")); }, 15000));
}

QByteArray PngOf(QColor colour)
{
    QImage tile(256, 256, QImage::Format_RGB32);
    tile.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "PNG");
    return png;
}

TEST(MapPageTilesTest, AnMbTilesFileIsDrawnWithNoServerAndItsCreditShown)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("world.mbtiles"));
    // At zoom 1 the world is 2 by 2 tiles, so these four cover it completely. All are alike, so
    // the order of columns and rows does not affect this test.
    ASSERT_TRUE(MakeMbTiles(file, {{QStringLiteral("1/0/0"), PngOf(Qt::white)},
                                   {QStringLiteral("1/0/1"), PngOf(Qt::white)},
                                   {QStringLiteral("1/1/0"), PngOf(Qt::white)},
                                   {QStringLiteral("1/1/1"), PngOf(Qt::white)}}));
    drivingdata::TileSettings settings;
    settings.url = QStringLiteral("http://127.0.0.1:1/{z}/{x}/{y}.png"); // nobody there
    settings.source = file;
    // The markup is there on purpose: it has to appear as written. Were it taken as HTML,
    // textContent would lose the tags and the check of the credit would fail.
    settings.attribution = QStringLiteral("Tiles <b>of my own</b>");
    TileSettingsScope scope(settings);
    ShownMap shown;
    ASSERT_TRUE(shown.Ready());
    // The file holds nothing but zoom 1, so the view leaves the route and goes to where there are
    // tiles.
    shown.Eval(QStringLiteral("RouteMap.setView([0, 0], 1, {animate: false}), ''"));
    EXPECT_TRUE(maptest::WaitUntil([&] { return shown.LoadedTiles() >= 2; }, 15000)) << shown.LoadedTiles();
    EXPECT_EQ(shown.Notice(), QString()) << "the file's tiles came";
    const QString credit =
        shown.Eval(QStringLiteral("document.querySelector('.leaflet-control-attribution').textContent"));
    EXPECT_TRUE(credit.contains(QLatin1String("Tiles <b>of my own</b>"))) << credit.toStdString();
    // The configured credit replaces the standard one instead of being added to it.
    EXPECT_FALSE(credit.contains(QLatin1String("OpenStreetMap"))) << credit.toStdString();
    // The white tiles, darkened by the page's filter, fill the view.
    EXPECT_TRUE(maptest::WaitUntil(
        [&] { return QColor(shown.map.grab().toImage().pixel(240, 300)).name() != QLatin1String("#1c1f24"); },
        5000));
}

} // namespace

#include "MapPageTest.moc"
