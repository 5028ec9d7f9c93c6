// The policy a written page is kept under: what it may name as its tile
// server, where the policy goes in the page, and, in the real browser
// engine, what a page under it can and cannot reach.

#include "LocalHttpServer.h"
#include "MapTestSupport.h"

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

// One row of the table below: markup for the head of a page and the server that must be read from
// it.
struct TileServerCase {
    const char *head;
    const char *server; // the policy source, or "" for none
};

TEST(WrittenPagePolicy, OnlyAPlainServerAddressCountsAsTheTileServer)
{
    // The first three rows are accepted: attribute order, letter case and quotes do not matter,
    // the result is in lower case without the closing slash, and a port or a leading wildcard
    // label is kept. The rest yield nothing, because a path, a second directive, a second source,
    // a user name, a port above 65535, another scheme or a bare star would put more into the
    // policy than one server. A meta element of another name does not count either.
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

TEST(WrittenPagePolicy, ImagesComeFromTheTileServerOnlyAndNothingConnects)
{
    const QString policy = WrittenPagePolicy(QStringLiteral("https://tile.example.org"));
    // The policy has to open with the closed default, so that a kind of load without a directive
    // of its own is refused.
    EXPECT_TRUE(policy.startsWith(QLatin1String("default-src 'none';")));
    EXPECT_TRUE(policy.contains(QLatin1String("img-src https://tile.example.org data:;")));
    EXPECT_TRUE(policy.contains(QLatin1String("connect-src 'none';")));
    EXPECT_TRUE(policy.contains(QLatin1String("base-uri 'none'")));
    // Without a tile server the image directive stays in the policy and allows only images
    // embedded as data.
    EXPECT_TRUE(WrittenPagePolicy(QString()).contains(QLatin1String("img-src data:;")));
}

TEST(WrittenPagePolicy, GoesInFrontOfThePageAfterItsDoctype)
{
    // None of the pages below names a tile server, so the same meta element, made for an empty
    // server, is expected in all of them.
    const QString meta = QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"%1\">")
                             .arg(WrittenPagePolicy(QString()));
    const struct {
        QString page;
        // Offset at which the policy is inserted. "<!DOCTYPE html>" is 15 characters long. In the
        // second page, 3 characters of line break and blanks, 20 of comment, 1 line break and the
        // 15 of the doctype make 39. Without a doctype it is 0, ahead of the first script.
        qsizetype at;
    } cases[] = {
        {QStringLiteral("<!DOCTYPE html><html><script>x()</script></html>"), 15},
        {QStringLiteral("\n  <!-- a skin page -->\n<!doctype html>\n<p>x"), 39},
        {QStringLiteral("<script>x()</script>"), 0},
        {QString(), 0},
    };
    for (const auto &c : cases) {
        const QString written = WithWrittenPagePolicy(c.page);
        // The page's own text must survive on both sides of the insertion, and an empty page
        // becomes the meta element alone.
        EXPECT_EQ(written, c.page.left(c.at) + meta + c.page.mid(c.at)) << c.page.toStdString();
    }
}

// A real image is needed because the browser fires onload only for data it can decode; anything
// else would look like a blocked load.
QByteArray SmallPng()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The buffer has no file name to take the format from, so it is named here.
    image.save(&buffer, "PNG");
    return bytes;
}

QString Origin(const LocalHttpServer &server)
{
    // Removing the path leaves scheme, host and port, the form that NamedTileServer accepts and to
    // which the page below appends its own paths.
    return server.Url(QString()).toString(QUrl::RemovePath);
}

// A page of a skin pack that tries to send what it knows to a server of its
// choosing, beside its tile server, in every way a page has.
TEST(WrittenPagePolicyInTheBrowser, APageReachesItsTileServerForImagesAndNothingElse)
{
    LocalHttpServer tiles, other;
    tiles.SetPage(QStringLiteral("/tile.png"), SmallPng(), "image/png");
    // The second server offers a valid image as well, so an image that fails to load from it fails
    // because of the policy and not because of its content.
    other.SetOtherPages(SmallPng(), "image/png");
    SimpleBrowser browser;
    browser.resize(320, 240);
    browser.show();
    ASSERT_TRUE(maptest::WaitUntil([&] { return browser.IsDocumentReady(); }, 10000));

    // The listener for violations is added before the first attempt, so none is missed. The two
    // images and the two fetches each leave an entry in results. The beacon, the script and the
    // frame leave none and are judged by the violations and by what the servers received.
    const QString page =
        QStringLiteral(
            "<!DOCTYPE html><html><head><meta name=\"tile-server\" content=\"%1\"></head><body><script>"
            "window.results = {}; window.violations = [];"
            "document.addEventListener('securitypolicyviolation', function (e) {"
            "  violations.push(e.effectiveDirective + ' ' + e.blockedURI); });"
            "function image(name, url) { var i = new Image();"
            "  i.onload = function () { results[name] = 'loaded'; };"
            "  i.onerror = function () { results[name] = 'blocked'; }; i.src = url; }"
            "function attempt(name, run) { try { run().then(function () { results[name] = 'sent'; },"
            "  function () { results[name] = 'blocked'; }); } catch (e) { results[name] = 'blocked'; } }"
            "image('tile', '%1/tile.png');"
            "image('elsewhere', '%2/route.png?lat=37.5');"
            "attempt('fetchTiles', function () { return fetch('%1/tile.png'); });"
            "attempt('fetchElsewhere', function () { return fetch('%2/route', {method: 'POST', body: 'x'}); "
            "});"
            "try { navigator.sendBeacon('%2/beacon', 'x'); } catch (e) {}"
            "var s = document.createElement('script'); s.src = '%2/code.js'; document.head.appendChild(s);"
            "var f = document.createElement('iframe'); f.src = '%2/frame'; document.body.appendChild(f);"
            "</script></body></html>")
            .arg(Origin(tiles), Origin(other));
    browser.Write(page);
    // Four entries mean that tile, elsewhere, fetchTiles and fetchElsewhere have all ended,
    // whether well or not. The empty object covers polls made before the page's script has run.
    const auto settled = [&] {
        return EvalText(&browser, QStringLiteral("String(Object.keys(window.results || {}).length)")) ==
               QLatin1String("4");
    };
    ASSERT_TRUE(maptest::WaitUntil(settled, 10000));
    // The beacon, the script and the frame are not part of the four results, so they get some time
    // to reach the server if they can.
    maptest::Spin(300);
    EXPECT_EQ(EvalText(&browser, QStringLiteral("results.tile")), QStringLiteral("loaded"));
    EXPECT_EQ(EvalText(&browser, QStringLiteral("results.elsewhere")), QStringLiteral("blocked"));
    // Naming a tile server opens it for images only; a fetch from the same address is refused as
    // well.
    EXPECT_EQ(EvalText(&browser, QStringLiteral("results.fetchTiles")), QStringLiteral("blocked"));
    EXPECT_EQ(EvalText(&browser, QStringLiteral("results.fetchElsewhere")), QStringLiteral("blocked"));
    // Blocked by the policy, before any request left the page.
    const QString violations = EvalText(&browser, QStringLiteral("violations.join('\\n')"));
    // The names are searched as substrings, so a more specific directive such as script-src-elem
    // counts for script-src.
    for (const char *directive : {"img-src", "connect-src", "script-src", "frame-src"})
        EXPECT_TRUE(violations.contains(QLatin1String(directive))) << directive << "\n"
                                                                   << violations.toStdString();
    // The server's own record is the stronger proof: a request whose answer was withheld from the
    // page would still appear here.
    EXPECT_TRUE(other.Requests().isEmpty()) << other.Requests().join(u' ').toStdString();
    // The single entry is the image; the fetch of the same path would have added a second one.
    EXPECT_EQ(tiles.Requests(), QStringList{QStringLiteral("/tile.png")});
}

} // namespace
