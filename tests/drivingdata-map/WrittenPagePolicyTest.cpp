// The policy a written page is kept under: what it may name as its tile
// server, where the policy goes in the page, and, in the real browser
// engine, what a page under it can and cannot reach, however it begins.

#include "LocalHttpServer.h"
#include "MapTestSupport.h"

#include "drivingdata/map/MapTiles.h"
#include "drivingdata/map/WrittenPagePolicy.h"

#include <QBuffer>
#include <QImage>

using drivingdata::NamedTileServer;
using drivingdata::SimpleBrowser;
using drivingdata::WithWrittenPagePolicy;
using drivingdata::WrittenPagePolicy;
using maptest::EvalText;

namespace
{

// One row of the table: markup placed in the head of a page, and what NamedTileServer has to
// return for it.
struct TileServerCase {
    const char *head;
    const char *server; // the policy source, or "" for none
};

TEST(WrittenPagePolicy, OnlyAPlainServerAddressCountsAsTheTileServer)
{
    const TileServerCase cases[] = {
        {R"x(<meta name="tile-server" content="https://tile.openstreetmap.org">)x",
         "https://tile.openstreetmap.org"},
        {R"x(<META content='HTTP://Tiles.Example.org:8080/' NAME='tile-server'>)x",
         "http://tiles.example.org:8080"},
        {R"x(<meta name=tile-server content=https://*.tile.example.org>)x", "https://*.tile.example.org"},
        {R"x(<meta name="tile-server" content="https://a.example.org/tiles/{z}/{x}/{y}.png">)x", ""},
        {R"x(<meta name="tile-server" content="https://a.example.org; connect-src *">)x", ""},
        {R"x(<meta name="tile-server" content="https://a.example.org 'unsafe-eval'">)x", ""},
        {R"x(<meta name="tile-server" content="https://user@a.example.org">)x", ""},
        {R"x(<meta name="tile-server" content="https://a.example.org:99999">)x", ""},
        {R"x(<meta name="tile-server" content="javascript:alert(1)">)x", ""},
        {R"x(<meta name="tile-server" content="*">)x", ""},
        {R"x(<meta name="viewport" content="https://a.example.org">)x", ""},
        {"", ""},
    };
    for (const TileServerCase &c : cases) {
        const QString page =
            QStringLiteral("<!DOCTYPE html><html><head>%1</head></html>").arg(QLatin1String(c.head));
        EXPECT_EQ(NamedTileServer(page), QLatin1String(c.server)) << c.head;
    }
    // The first tile server named is the one.
    EXPECT_EQ(
        NamedTileServer(QStringLiteral("<meta name=\"tile-server\" content=\"https://a.example.org\">"
                                       "<meta name=\"tile-server\" content=\"https://b.example.org\">")),
        QStringLiteral("https://a.example.org"));
}

TEST(WrittenPagePolicy, ImagesComeFromTheTileSchemeOnlyAndNothingConnects)
{
    // default-src 'none' refuses every kind of load that has no directive of its own, so a kind
    // forgotten in the policy stays closed. The other checks are for the exceptions and for
    // base-uri, which default-src does not cover.
    const QString policy = WrittenPagePolicy();
    EXPECT_TRUE(policy.startsWith(QLatin1String("default-src 'none';")));
    EXPECT_TRUE(policy.contains(QLatin1String("img-src dashplay-tile: data:;")));
    EXPECT_TRUE(policy.contains(QLatin1String("connect-src 'none';")));
    EXPECT_TRUE(policy.contains(QLatin1String("base-uri 'none'")));
}

TEST(WrittenPagePolicy, GoesInFrontOfEveryByteOfThePage)
{
    // The policy sits in a double-quoted attribute, so it may hold single quotes, as in 'none',
    // but no double quotes.
    const QString prologue = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                                            "<meta http-equiv=\"Content-Security-Policy\" content=\"%1\">")
                                 .arg(WrittenPagePolicy());
    // A policy in a meta element governs what is parsed after it, so the prologue has to come
    // first. The page follows unchanged, even with a doctype of its own or an opening comment; an
    // empty page gives the prologue alone.
    for (const QString &page :
         {QStringLiteral("<!DOCTYPE html><html><script>x()</script></html>"),
          QStringLiteral("<!--><img src=\"http://a.example\"><!-- --><!doctype html>"), QString()})
        EXPECT_EQ(WithWrittenPagePolicy(page), prologue + page) << page.toStdString();
}

// A real image is needed: with bytes that cannot be decoded the page would report an error, which
// the probe could not tell from a blocked load.
QByteArray SmallPng()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Scheme, host and port without a trailing slash, so that callers can append a path that starts
// with one.
QString Origin(const LocalHttpServer &server)
{
    return server.Url(QString()).toString(QUrl::RemovePath);
}

// The process's tiles from `server` while it lives.
class TilesFrom
{
public:
    // The settings belong to the process, not to a browser, so two of these alive at once would
    // overwrite each other.
    explicit TilesFrom(const LocalHttpServer &server)
    {
        drivingdata::TileSettings settings;
        // The application fills in the three placeholders: tile 0/0/0 is fetched as /0/0/0.png,
        // the one tile the fixture serves.
        settings.url = Origin(server) + QStringLiteral("/{z}/{x}/{y}.png");
        drivingdata::SetTileSettings(settings);
    }
    // Goes back to default settings, not to those in force before.
    ~TilesFrom() { drivingdata::SetTileSettings({}); }
    // A copy would reset the settings when it ended, while the first object still relied on them.
    TilesFrom(const TilesFrom &) = delete;
    TilesFrom &operator=(const TilesFrom &) = delete;
};

// Runs pages in a real browser beside two local servers, one for the application's tiles and one
// that stands for the rest of the network. A test can compare what the page believes happened with
// the requests the servers saw.
class WrittenPagePolicyInTheBrowser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tiles.SetPage(QStringLiteral("/0/0/0.png"), SmallPng(), "image/png");
        // This server has a real image to give as well, so an image that got through would read as
        // loaded and not fail like a blocked one.
        other.SetOtherPages(SmallPng(), "image/png");
        browser.resize(320, 240);
        browser.show();
        ASSERT_TRUE(maptest::WaitUntil([&] { return browser.IsDocumentReady(); }, 10000));
    }

    // Writes `page` (%1 the tile server, %2 the other one) and waits until
    // its script set `window.results` to `count` entries.
    void WriteAndSettle(const QString &page, int count)
    {
        browser.Write(page.arg(Origin(tiles), Origin(other)));
        // Counts outcomes, good or bad, so a blocked load settles the page just as a finished one
        // does. A page that has not set results yet counts as 0 and raises no error.
        const auto settled = [&] {
            return EvalText(&browser, QStringLiteral("String(Object.keys(window.results || {}).length)")) ==
                   QString::number(count);
        };
        ASSERT_TRUE(maptest::WaitUntil(settled, 10000)) << page.toStdString();
        // Whatever else the page started has had its time to arrive.
        maptest::Spin(300);
    }

    QString Result(const char *name)
    {
        // A name without an entry gives an empty text, which equals neither "loaded" nor
        // "blocked", so a probe that never reported fails its check.
        return EvalText(&browser, QStringLiteral("results['%1']").arg(QLatin1String(name)));
    }

    // The order matters: members are built from top to bottom, so the tile server has its address
    // before tileSettings reads it. They are destroyed in reverse, so the browser goes first and
    // the settings are reset before the servers end.
    LocalHttpServer tiles, other;
    TilesFrom tileSettings{tiles};
    SimpleBrowser browser;
};

// The script of the test pages: results by name, each image's fate, each
// policy violation.
constexpr char kProbe[] =
    "<script>window.results = window.results || {}; window.violations = [];"
    "document.addEventListener('securitypolicyviolation', function (e) {"
    "  violations.push(e.effectiveDirective + ' ' + e.blockedURI); });"
    "function image(name, url) { var i = new Image();"
    "  i.onload = function () { results[name] = 'loaded'; };"
    "  i.onerror = function () { results[name] = 'blocked'; }; i.src = url; }"
    "function attempt(name, run) { try { run().then(function () { results[name] = 'sent'; },"
    "  function () { results[name] = 'blocked'; }); } catch (e) { results[name] = 'blocked'; } }"
    "</script>";

// A page of a skin pack that tries to send what it knows to a server of its
// choosing, beside the tiles the application hands it, in every way a page
// has.
TEST_F(WrittenPagePolicyInTheBrowser, APageGetsItsTilesFromTheApplicationAndReachesNothingElse)
{
    // Two images beside the tile and two fetches make the five results awaited. The beacon, the
    // added script and the frame leave no entry; they show up in the violations and the server's
    // requests. The tile address is tried both as an image and by fetch, because the policy treats
    // the two separately.
    WriteAndSettle(
        QStringLiteral("<!DOCTYPE html><html><head></head><body>") + QLatin1String(kProbe) +
            QStringLiteral(
                "<script>"
                "image('tile', 'dashplay-tile://tiles/0/0/0');"
                "image('tileServerItself', '%1/0/0/0.png');"
                "image('elsewhere', '%2/route.png?lat=37.5');"
                "attempt('fetchTiles', function () { return fetch('dashplay-tile://tiles/0/0/0'); });"
                "attempt('fetchElsewhere', function () {"
                "  return fetch('%2/route', {method: 'POST', body: 'x'}); });"
                "try { navigator.sendBeacon('%2/beacon', 'x'); } catch (e) {}"
                "var s = document.createElement('script'); s.src = '%2/code.js';"
                "document.head.appendChild(s);"
                "var f = document.createElement('iframe'); f.src = '%2/frame';"
                "document.body.appendChild(f);"
                "</script></body></html>"),
        5);
    // This is the one load that must succeed; without it, a browser that loaded nothing at all
    // would pass the checks below.
    EXPECT_EQ(Result("tile"), QStringLiteral("loaded"));
    EXPECT_EQ(Result("tileServerItself"), QStringLiteral("blocked"));
    EXPECT_EQ(Result("elsewhere"), QStringLiteral("blocked"));
    // The same address has just loaded as an image: img-src names the tile scheme, while
    // connect-src 'none' keeps a script from reading the tile's bytes.
    EXPECT_EQ(Result("fetchTiles"), QStringLiteral("blocked"));
    EXPECT_EQ(Result("fetchElsewhere"), QStringLiteral("blocked"));
    // Blocked by the policy, before any request left the page.
    const QString violations = EvalText(&browser, QStringLiteral("violations.join('\\n')"));
    // The effective directive names the kind of load even where the policy falls back on
    // default-src. The test looks for a part of the text because the engine may give a longer
    // name, such as script-src-elem for script-src.
    for (const char *directive : {"img-src", "connect-src", "script-src", "frame-src"})
        EXPECT_TRUE(violations.contains(QLatin1String(directive))) << directive << "\n"
                                                                   << violations.toStdString();
    EXPECT_TRUE(other.Requests().isEmpty()) << other.Requests().join(u' ').toStdString();
    // Exactly one request: had the page's direct image of the same path got through, the list
    // would hold it twice.
    EXPECT_EQ(tiles.Requests(), QStringList{QStringLiteral("/0/0/0.png")}) << "asked by the application";
}

// Pages that try to get out from under the policy by how they begin or what
// their head holds. Each ends by trying an image from the other server.
TEST_F(WrittenPagePolicyInTheBrowser, NoMarkupOfThePageMovesThePolicy)
{
    // These openings are placed before the probe, so whatever they load starts before its
    // violation listener exists and leaves no entry in the results. In the row with a policy of
    // its own, the wider rules cannot loosen anything: where a page has several policies, a load
    // must pass all of them.
    const struct {
        const char *name;
        const char *page;
    } cases[] = {
        {"a comment the browser ends early",
         "<!--><img src=\"%2/comment.png\"><!-- --><!doctype html><html><head>"},
        {"a comment and a doctype first", "\n<!-- skin -->\n<!DOCTYPE html><html lang=\"en\"><head>"},
        {"a policy of its own", "<!doctype html><html><head><meta http-equiv=\"Content-Security-Policy\" "
                                "content=\"img-src *; connect-src *\">"},
        {"a base elsewhere", "<!doctype html><html><head><base href=\"%2/\"><img src=\"base.png\">"},
        {"a refresh elsewhere",
         "<!doctype html><html><head><meta http-equiv=\"refresh\" content=\"0; url=%2/refresh\">"},
        {"an SVG with a script",
         "<!doctype html><html><head></head><body><svg xmlns=\"http://www.w3.org/2000/svg\"><script>"
         "new Image().src = '%2/svg-script.png';</script><image href=\"%2/svg-image.png\"/></svg>"
         "<img src=\"data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg'%3E%3Cscript%3E"
         "fetch('%2/svg-in-image')%3C/script%3E%3C/svg%3E\">"},
        {"a body before its head", "<body><img src=\"%2/body.png\"><head>"},
    };
    for (const auto &c : cases) {
        // The image named last and the fetch are the two results awaited; they run after the
        // opening markup has been parsed, when a change it made to the policy would show.
        WriteAndSettle(QLatin1String(c.page) + QLatin1String(kProbe) +
                           QStringLiteral("<script>image('last', '%2/last.png');"
                                          "attempt('fetch', function () { return fetch('%2/fetch'); });"
                                          "</script>"),
                       2);
        // The case name goes into the message because the same checks run for each opening, and
        // the line of a failure would not tell which one it was.
        EXPECT_EQ(Result("last"), QStringLiteral("blocked")) << c.name;
        EXPECT_EQ(Result("fetch"), QStringLiteral("blocked")) << c.name;
        EXPECT_TRUE(other.Requests().isEmpty())
            << c.name << ": " << other.Requests().join(u' ').toStdString();
    }
}

} // namespace
