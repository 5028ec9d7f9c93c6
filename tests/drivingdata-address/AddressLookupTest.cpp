/*
 * Checks the way from a GPS position to a readable address: writing the coordinates, filling them
 * into a URL template, picking the address out of an XML answer, and the whole request over HTTP.
 * The first tests call the text functions directly. The others script a local server, run one
 * blocking lookup for a fixed position, and compare the address, the failure messages and what the
 * server saw. Server and lookup share one thread, so the server can answer just because the lookup
 * keeps the event loop running. The script has to be set before the lookup starts, as the server
 * reads it when a request arrives.
 */
#include "drivingdata/address/AddressLookup.h"

#include "LocalHttpServer.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using namespace drivingdata;
using ScriptedServer = testsupport::CLocalHttpServer;

namespace
{

// The fields hold degrees times 100 plus minutes, with the sign for the hemisphere. Both numbers
// fit a float exactly, so the six decimals expected below are not blurred by the storage.
CGps SouthWest()
{
    CGps fix;
    fix.latitude = -3351.5f;    // 33 degrees 51.5 minutes south
    fix.longitude = -15112.25f; // 151 degrees 12.25 minutes west
    fix.valid = 1;
    return fix;
}

// The address and the failures are kept apart because an empty address has two meanings: with a
// message the lookup failed, without one the service answered but had no address.
struct Lookup {
    QString address;
    QStringList failures;
};

// Runs one lookup to its end and collects what it reported. The proxy variables are removed for
// the whole process and stay removed for the tests that follow.
Lookup LookUp(const QString &urlTemplate, int timeoutMs = 5000)
{
    // The local server is reached directly, whatever proxy the machine has.
    for (const char *name :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    Lookup result;
    AddressLookupOptions options;
    options.timeoutMs = timeoutMs;
    // The callback writes into the local `result` by reference, so it may be called just while
    // LookUpAddress runs.
    options.onFailure = [&](const QString &message) { result.failures.append(message); };
    result.address = LookUpAddress(urlTemplate, SouthWest(), options);
    return result;
}

} // namespace

TEST(AddressLookup, CoordinatesGoIntoEitherPlaceholderStyle)
{
    // Minutes become a fraction of a degree: 33 + 51.5 / 60 = 33.858333 and 151 + 12.25 / 60 =
    // 151.204167, each with its sign put back in front.
    EXPECT_EQ(CoordinatesText(SouthWest()), QStringLiteral("-33.858333,-151.204167"));
    struct Case {
        const char *templ;
        const char *address;
    };
    // "%s" takes both numbers joined by a comma, while {lat} and {lon} take one each. A template
    // without a placeholder comes back unchanged.
    const Case cases[] = {
        {"http://geo.example/xml?latlng=%s&sensor=false",
         "http://geo.example/xml?latlng=-33.858333,-151.204167&sensor=false"},
        {"https://geo.example/reverse?format=xml&lat={lat}&lon={lon}&zoom=18",
         "https://geo.example/reverse?format=xml&lat=-33.858333&lon=-151.204167&zoom=18"},
        // Only the first "%s" is a placeholder, and nothing is a format directive.
        {"http://geo.example/%s/%s/%d%%", "http://geo.example/-33.858333,-151.204167/%s/%d%%"},
        {"http://geo.example/fixed", "http://geo.example/fixed"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RequestAddress(QString::fromUtf8(c.templ), SouthWest()), QString::fromUtf8(c.address))
            << c.templ;
}

TEST(AddressLookup, FindAddressInAnswers)
{
    struct Case {
        const char *what;
        const char *answer;
        const char *address;
    };
    // The text of formatted_address loses its first word unless it has no other, while the text of
    // result is kept whole. White space is trimmed at the ends but kept inside. The first matching
    // element decides: if it is empty or never closed, the answer has no address and a later
    // element is not tried. The tag name must match in full, so "results" is passed over. An
    // unknown reference such as &bogus; stays as written.
    const Case cases[] = {
        {"first word cut", "<r><formatted_address>Korea Seoul Gangnam-gu</formatted_address></r>",
         "Seoul Gangnam-gu"},
        {"one word", "<formatted_address>Seoul</formatted_address>", "Seoul"},
        {"white space around", "<formatted_address> \n\tKorea Seoul  Jung-gu \r\n </formatted_address>",
         "Seoul  Jung-gu"},
        {"several elements",
         "<formatted_address>A first</formatted_address><formatted_address>B second</formatted_address>",
         "first"},
        {"no end tag", "<formatted_address>Korea Seoul", ""},
        {"no end tag, a result after it", "<formatted_address>Korea Seoul <result>Elsewhere</result>", ""},
        {"UTF-8", "<formatted_address>대한민국 서울특별시 중구</formatted_address>", "서울특별시 중구"},
        {"references",
         "<formatted_address>X Rue &amp; Caf&#233; &#x4E2D; &lt;1&gt; &bogus;</formatted_address>",
         "Rue & Café 中 <1> &bogus;"},
        {"result with attributes",
         "<?xml version=\"1.0\"?><reversegeocode timestamp=\"x\"><results>no</results>"
         "<result place_id=\"1\" osm_type=\"way\">\n 12, Harbour Street, Sydney &amp; Co \n</result>"
         "<addressparts><road>Harbour Street</road></addressparts></reversegeocode>",
         "12, Harbour Street, Sydney & Co"},
        {"first result", "<result>One</result><result>Two</result>", "One"},
        {"result without text", "<result place_id=\"1\"/><result>Two</result>", ""},
        {"an error answer", "<reversegeocode><error>Unable to geocode</error></reversegeocode>", ""},
        {"nothing", "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FindAddress(QByteArray(c.answer)), QString::fromUtf8(c.address)) << c.what;
}

TEST(AddressLookup, AsksTheServerOnceAndReadsTheWholeAnswer)
{
    ScriptedServer server;
    // The start tag ends one read, the end tag comes in the next.
    server.body = QByteArray(2040, ' ') + "<formatted_address>Australia 1 Macquarie St, Sydney" +
                  "</formatted_address>";
    // The start tag is 19 characters long, so the first write ends 11 characters into the text,
    // after "Australia 1". The rest follows 150 ms later, and a lookup that parsed the first part
    // alone would find no end tag.
    server.splitAt = 2040 + 30;

    // Timers (and so repaints) go on while the lookup waits.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);

    const Lookup r = LookUp(server.Url(QStringLiteral("/geocode/xml?latlng=%s&sensor=false")));
    EXPECT_EQ(r.address, QStringLiteral("1 Macquarie St, Sydney"));
    EXPECT_TRUE(r.failures.isEmpty()) << r.failures.join(u'\n').toStdString();
    EXPECT_EQ(server.connections, 1);
    // The comma and the minus signs must arrive as they are, not percent-encoded.
    EXPECT_TRUE(
        server.request.startsWith("GET /geocode/xml?latlng=-33.858333,-151.204167&sensor=false HTTP/1.1\r\n"))
        << server.request.toStdString();
    EXPECT_TRUE(server.request.contains("\r\nUser-Agent: dashplay/")) << server.request.toStdString();
    // The pause of 150 ms between the two writes leaves time for about seven ticks of 20 ms. Three
    // leaves room for a slow machine, while a lookup that blocked the event loop would give none.
    EXPECT_GE(ticks, 3);
}

TEST(AddressLookup, NominatimStyleTemplateAndAnswer)
{
    ScriptedServer server;
    server.body = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<reversegeocode attribution=\"Data © "
                  "OpenStreetMap contributors\"><result place_id=\"7\">Gangnam-daero, Seoul, 06232, South "
                  "Korea</result></reversegeocode>";
    const Lookup r = LookUp(server.Url(QStringLiteral("/reverse?format=xml&lat={lat}&lon={lon}&zoom=18")));
    // "Gangnam-daero," is still there: the first word is cut from formatted_address, not from
    // result.
    EXPECT_EQ(r.address, QStringLiteral("Gangnam-daero, Seoul, 06232, South Korea"));
    EXPECT_TRUE(server.request.startsWith("GET /reverse?format=xml&lat=-33.858333&lon=-151.204167&zoom=18 "));
}

TEST(AddressLookup, FailuresAreShownAndGiveNoAddress)
{
    {
        ScriptedServer server;
        // The code and the reason phrase of this reply both appear in the message expected below.
        server.status = 500;
        server.body = "<formatted_address>Nowhere Street</formatted_address>";
        const Lookup r = LookUp(server.Url(QStringLiteral("/?q=%s")));
        EXPECT_EQ(r.address, QString());
        ASSERT_EQ(r.failures.size(), 1);
        // The error page holds an address, but an error is no answer.
        EXPECT_EQ(r.failures[0],
                  QStringLiteral("The address service answered HTTP 500 Internal Server Error"));
    }
    {
        ScriptedServer server;
        // The connection is accepted and the request read, so nothing but the timeout can end this
        // lookup.
        server.silent = true;
        QElapsedTimer clock;
        clock.start();
        const Lookup r = LookUp(server.Url(QStringLiteral("/?q=%s")), 300);
        EXPECT_EQ(r.address, QString());
        EXPECT_EQ(r.failures, QStringList{QStringLiteral("The operation timed out")});
        // Qt's timers may fire a few per cent early.
        EXPECT_GE(clock.elapsed(), 250);
        // Well below the default of 5000 ms, which shows that the 300 ms passed in were used.
        EXPECT_LT(clock.elapsed(), 3000);
    }
    {
        // Declared outside the inner block because the server must be destroyed, and its port
        // closed, before the address is used.
        QString url;
        {
            ScriptedServer gone; // a port that was just free again
            url = gone.Url(QStringLiteral("/?q=%s"));
        }
        const Lookup r = LookUp(url);
        EXPECT_EQ(r.address, QString());
        ASSERT_EQ(r.failures.size(), 1);
        EXPECT_TRUE(r.failures[0].contains(QStringLiteral("refused"), Qt::CaseInsensitive))
            << r.failures[0].toStdString();
    }
    struct Case {
        const char *templ;
        const char *message;
    };
    // None of these becomes an HTTP address. The empty template stays empty, and "%s" turns into
    // bare coordinates without a scheme. The ftp address has a message text of its own, and the
    // file address fails instead of being read.
    const Case cases[] = {
        {"", "Http connection failed"},
        {"%s", "Http connection failed"},
        {"ftp://geo.example/%s", "HttpFile connection failed"},
        {"file:///etc/passwd?%s", "Http connection failed"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LookUp(QString::fromUtf8(c.templ)).failures, QStringList{QString::fromUtf8(c.message)})
            << c.templ;
}

TEST(AddressLookup, AnAnswerWithoutAddressIsNoFailure)
{
    ScriptedServer server;
    server.body = "<reversegeocode><error>Unable to geocode</error></reversegeocode>";
    const Lookup r = LookUp(server.Url(QStringLiteral("/reverse?lat={lat}&lon={lon}")));
    EXPECT_EQ(r.address, QString());
    // The reply has status 200 and is well formed, so the missing address is a result and not an
    // error to show.
    EXPECT_TRUE(r.failures.isEmpty());
}

TEST(AddressLookup, RedirectsStayWithTheServerTheTemplateNames)
{
    {
        ScriptedServer server; // a new path on the same server is followed
        server.body = "<result>Gangnam-daero, Seoul</result>";
        // Runs for each request with copies of the scripted status and headers. "/moved" is left
        // at 200, and other paths are sent there.
        server.route = [](const QByteArray &path, int &status, QByteArray &headers) {
            if (path != "/moved") {
                status = 302;
                headers = "Location: /moved\r\n";
            }
        };
        const Lookup r = LookUp(server.Url(QStringLiteral("/?q=%s")));
        EXPECT_EQ(r.address, QStringLiteral("Gangnam-daero, Seoul"));
        EXPECT_TRUE(r.failures.isEmpty()) << r.failures.join(u'\n').toStdString();
        // The body goes out with the 302 reply as well, so the address alone would not prove that
        // the redirect was followed. The list of paths does.
        EXPECT_EQ(server.paths, (QList<QByteArray>{"/?q=-33.858333,-151.204167", "/moved"}));
    }
    {
        ScriptedServer other; // another service on the same machine
        other.body = "<result>the other service's answer</result>";
        ScriptedServer server;
        server.status = 302;
        // The first target differs in its port, the second in its host name alone: "localhost"
        // with the port of the very server that was asked. Both count as another server, so host
        // and port are compared as written and not by where they lead.
        for (const QString &target :
             {other.Url(QStringLiteral("/")),
              QStringLiteral("http://localhost:%1/").arg(QUrl(server.Url("/")).port())}) {
            SCOPED_TRACE(target.toStdString());
            // Set anew in each round, before the lookup, because the server puts these lines into
            // its reply when the request comes in.
            server.headers = "Location: " + target.toUtf8() + "\r\n";
            const Lookup r = LookUp(server.Url(QStringLiteral("/?q=%s")));
            EXPECT_EQ(r.address, QString());
            const QUrl url(target);
            EXPECT_EQ(r.failures,
                      QStringList{QStringLiteral("The address service sent the request on to another "
                                                 "server (%1:%2)")
                                      .arg(url.host())
                                      .arg(url.port())});
        }
        // The target was refused before a connection to it was opened, not after its answer had
        // been read.
        EXPECT_EQ(other.connections, 0);
    }
    {
        ScriptedServer server; // at most three redirects
        // Builds an endless chain. For the first path the text after the slash is no number,
        // toInt() gives 0 and the target is "/1"; "/1" then leads to "/2", and so on.
        server.route = [](const QByteArray &path, int &status, QByteArray &headers) {
            status = 302;
            headers = "Location: /" + QByteArray::number(path.mid(1).toInt() + 1) + "\r\n";
        };
        const Lookup r = LookUp(server.Url(QStringLiteral("/?q=%s")));
        EXPECT_EQ(r.address, QString());
        EXPECT_EQ(r.failures,
                  QStringList{QStringLiteral("The address service sent the request on more than 3 times")});
        // Qt's network layer may send a request once more on a new connection
        // when the server has closed the one it used; what counts is which
        // addresses were asked for, in order.
        QList<QByteArray> asked;
        for (const QByteArray &path : server.paths)
            if (asked.isEmpty() || asked.last() != path)
                asked << path;
        // Three redirects are followed, to "/1", "/2" and "/3". The reply to "/3" names "/4",
        // which is one too many and is never requested.
        EXPECT_EQ(asked, (QList<QByteArray>{"/?q=-33.858333,-151.204167", "/1", "/2", "/3"}));
    }
}

TEST(AddressLookup, ACompressionBombIsCutShortAndSaysSo)
{
    // 256 MB of spaces in about 250 kB, the way a hostile service might send it.
    ScriptedServer server;
    // qCompress puts four bytes with the unpacked length before the zlib data. They belong to Qt's
    // own format, so mid(4) removes them.
    server.body = qCompress(QByteArray(256 << 20, ' '), 9).mid(4); // zlib, as "deflate" has it
    // The server announces the packed size as Content-Length, so the real size shows up during
    // unpacking and not in the headers.
    server.headers = "Content-Encoding: deflate\r\n";
    // Started after the packing, which takes time of its own and must not count against the limit.
    QElapsedTimer clock;
    clock.start();
    const Lookup r = LookUp(server.Url(QStringLiteral("/?q=%s")));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(r.address, QString());
    EXPECT_EQ(r.failures, QStringList{QStringLiteral("The answer of the address service is too large when "
                                                     "unpacked (a compression bomb)")});
}
