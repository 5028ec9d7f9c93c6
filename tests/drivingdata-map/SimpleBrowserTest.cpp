// The browser host against the real browser engine: script calls, written
// pages, and the box the page is kept in.

#include "LocalHttpServer.h"
#include "MapTestSupport.h"

#include <QDesktopServices>

using drivingdata::SimpleBrowser;
using maptest::EvalText;

namespace
{

// Collects the links handed to the desktop's browser.
class LinkCatcher : public QObject
{
    Q_OBJECT

public:
    explicit LinkCatcher(const QString &scheme) : m_scheme(scheme)
    {
        // Qt calls the handler by its name, so Open has to stay a slot and the class needs
        // Q_OBJECT. While it is registered, links of this scheme come here and no real browser
        // starts during a test.
        QDesktopServices::setUrlHandler(m_scheme, this, "Open");
    }
    // The registration holds for the whole process, so it ends with the object and later tests get
    // the desktop's usual handling back.
    ~LinkCatcher() override { QDesktopServices::unsetUrlHandler(m_scheme); }

    // In order of arrival with repeats kept, so a test can count how often a link was handed over.
    QList<QUrl> urls;

public slots:
    void Open(const QUrl &url) { urls.append(url); }

private:
    QString m_scheme;
};

// GoogleTest builds a new fixture for each test, so pages, queued calls and page state do not
// carry over. The browser is shown at a fixed size because the tests that click need a page that
// is laid out.
class SimpleBrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        browser.resize(320, 240);
        browser.show();
        ASSERT_TRUE(maptest::WaitUntil([&] { return browser.IsDocumentReady(); }, 10000));
    }

    // Writes a page and waits until its scripts ran.
    void WritePage(const QString &html)
    {
        // Successive writes are joined into one text, so the page starts from an empty one.
        browser.Clear();
        // The marker goes after the page's own markup: scripts run in document order, so once it
        // is set the functions defined above it exist.
        browser.Write(html + QStringLiteral("<script>window.written = true;</script>"));
        // Until the marker script has run, the expression gives "undefined" and the wait goes on.
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(maptest::WaitUntil([&] {
            return EvalText(&browser, QStringLiteral("String(window.written)")) == QLatin1String("true");
        }));
    }

    SimpleBrowser browser;
};

TEST_F(SimpleBrowserTest, ValuesReachTheFunctionConvertedByTypeLastFirst)
{
    // Stores the type and the string form of each argument, because NaN and the difference between
    // a number and its text would not survive a plain JSON dump.
    WritePage(QStringLiteral("<script>function Args() { window.args = Array.prototype.map.call(arguments,"
                             " function (a) { return [typeof a, String(a)]; }); }</script>"));
    // Holds what could break a string literal or a script element: both kinds of escape, a line
    // feed, a closing script tag, letters beyond ASCII and U+2028, a line separator in JavaScript.
    const QString text = QStringLiteral("quote \" back \\ line\n</script> \u00fcn\u00ef \u2028 end");
    // Value and type are paired by position. " -7 " as an integer loses its spaces, "abc" as a
    // double becomes NaN, "2147483648" is one above the largest 32-bit integer and becomes 0, and
    // "1e3" becomes 1000.
    browser.InvokeScript(QStringLiteral("Args"),
                         {QStringLiteral("1.25"), QStringLiteral(" -7 "), text, QStringLiteral("abc"),
                          QStringLiteral("2147483648"), QStringLiteral("1e3")},
                         {SimpleBrowser::kScriptDouble, SimpleBrowser::kScriptInt, SimpleBrowser::kScriptText,
                          SimpleBrowser::kScriptDouble, SimpleBrowser::kScriptInt,
                          SimpleBrowser::kScriptDouble});
    ASSERT_TRUE(maptest::WaitUntil(
        [&] { return !EvalText(&browser, QStringLiteral("window.args ? 'y' : ''")).isEmpty(); }));
    // The arguments arrive in reverse, so "1e3", given last, is the first entry. The text is
    // compared by length here; size() and JavaScript's length both count UTF-16 units, so they
    // agree.
    EXPECT_EQ(
        EvalText(&browser, QStringLiteral("JSON.stringify(window.args.map(function (a) { return a[0] + ':' "
                                          "+ (a[0] === 'string' ? a[1].length : a[1]); }))")),
        QStringLiteral("[\"number:1000\",\"number:0\",\"number:NaN\",\"string:%1\",\"number:-7\","
                       "\"number:1.25\"]")
            .arg(text.size()));
    // The text was value 2 of 0 to 5, so after the reversal it is argument 5 - 2 = 3.
    EXPECT_EQ(EvalText(&browser, QStringLiteral("window.args[3][1]")), text) << "a text arrives unchanged";
}

TEST_F(SimpleBrowserTest, OnlyAFunctionOfThePageIsCalled)
{
    WritePage(QStringLiteral("<script>window.count = 0; window.notAFunction = 5;"
                             "function Count() { window.count++; }</script>"));
    // The last name is the one that may count. The others are code around a name, a name with
    // parentheses, a variable holding 5, an undefined name and an empty name.
    for (const char *name : {"alert(1);Count", "Count()", "notAFunction", "Missing", "", "Count"})
        browser.InvokeScript(QString::fromLatin1(name), {}, {});
    browser.InvokeScript(QStringLiteral("Count"), {QStringLiteral("1")}, {}); // lists of unequal length
    EXPECT_TRUE(maptest::WaitUntil(
        [&] { return EvalText(&browser, QStringLiteral("String(window.count)")) == "1"; }));
    // The count has reached 1 by now; the extra time lets a wrongly accepted call show up as 2 in
    // the second check.
    maptest::Spin(100);
    EXPECT_EQ(EvalText(&browser, QStringLiteral("String(window.count)")), QStringLiteral("1"));
}

TEST_F(SimpleBrowserTest, CallsMadeWhileAPageIsWrittenRunOnThatPage)
{
    browser.Clear();
    // The script element is cut in the middle, so neither piece works alone: the page runs only if
    // both are joined before the engine gets them.
    browser.Write(QStringLiteral("<script>window.calls = [];"));
    browser.Write(QStringLiteral("function Note(v) { calls.push(v); }</script>"));
    EXPECT_EQ(browser.PendingText(),
              QStringLiteral("<script>window.calls = [];function Note(v) { calls.push(v); }</script>"));
    // No wait comes before these calls, so Note may not exist yet. They have to be held until the
    // page is in and then run in the order they were made.
    for (const char *v : {"one", "two", "three"})
        browser.InvokeScript(QStringLiteral("Note"), {QString::fromLatin1(v)}, {SimpleBrowser::kScriptText});
    EXPECT_TRUE(maptest::WaitUntil([&] {
        return EvalText(&browser, QStringLiteral("JSON.stringify(window.calls)")) ==
               "[\"one\",\"two\",\"three\"]";
    }));
    EXPECT_EQ(browser.QueuedScriptCount(), 0);

    // Both effects are checked without running the event loop, so Navigate must drop the written
    // text and the ready state at once, not when the new page arrives.
    browser.Navigate(QStringLiteral("about:blank"));
    EXPECT_TRUE(browser.PendingText().isEmpty());
    EXPECT_FALSE(browser.IsDocumentReady());
}

TEST_F(SimpleBrowserTest, ThePageCannotLeaveItsAddressAndLinksOpenOnTheDesktop)
{
    LocalHttpServer server;
    const QUrl home = server.Url(QStringLiteral("/home.html"));
    const QUrl away = server.Url(QStringLiteral("/away.html"));
    server.SetPage(
        QStringLiteral("/home.html"),
        QStringLiteral("<a id='link' href='%1'>away</a><a id='blank' target='_blank' href='%1'>new</a>"
                       "<iframe id='frame' src='about:blank'></iframe>")
            .arg(away.toString())
            .toUtf8());
    server.SetPage(QStringLiteral("/away.html"), "<p>away</p>");
    LinkCatcher catcher(QStringLiteral("http"));

    browser.Navigate(home.toString());
    ASSERT_TRUE(maptest::WaitUntil([&] { return browser.IsDocumentReady(); }, 10000));
    EXPECT_EQ(browser.View()->url(), home);

    // Sent away by its own script: refused, and not handed to the desktop.
    EvalText(&browser,
             QStringLiteral("window.timer = setTimeout(function () { location.href = '%1'; }, 0); 1")
                 .arg(away.toString()));
    // Nothing signals that a navigation was refused, so the test gives it a fixed time to show
    // itself. The timer in the script lets the evaluation return before the page tries to leave.
    maptest::Spin(300);
    EXPECT_TRUE(catcher.urls.isEmpty()) << catcher.urls.value(0).toString().toStdString();

    // A link clicked by script goes nowhere; one the user follows opens in
    // the desktop's browser instead, in a new window or not.
    EvalText(&browser, QStringLiteral("document.getElementById('link').click(); 1"));
    maptest::Spin(300);
    EXPECT_TRUE(catcher.urls.isEmpty());
    // Mouse events sent to the widget count as a user's action, which the script's click() above
    // does not; that difference decides whether the link is handed on.
    ASSERT_TRUE(maptest::ClickElement(&browser, QStringLiteral("#link")));
    ASSERT_TRUE(maptest::WaitUntil([&] { return !catcher.urls.isEmpty(); }, 3000));
    ASSERT_TRUE(maptest::ClickElement(&browser, QStringLiteral("#blank")));
    ASSERT_TRUE(maptest::WaitUntil([&] { return catcher.urls.size() == 2; }, 3000));
    EXPECT_EQ(catcher.urls, (QList<QUrl>{away, away}));

    // Frames inside the page may load what they like.
    EvalText(&browser, QStringLiteral("document.getElementById('frame').src = '%1'; 1").arg(away.toString()));
    // A count of exactly 1 also covers the steps before: had the script or a clicked link loaded
    // the address in the page, the server would have seen more requests.
    EXPECT_TRUE(
        maptest::WaitUntil([&] { return server.RequestCount(QStringLiteral("/away.html")) == 1; }, 3000));

    EXPECT_EQ(browser.View()->url(), home);
    EXPECT_EQ(EvalText(&browser, QStringLiteral("location.href")), home.toString());
    // One request in total shows that home was never left and loaded again, which the address
    // alone could not tell.
    EXPECT_EQ(server.RequestCount(QStringLiteral("/home.html")), 1);
}

TEST_F(SimpleBrowserTest, AWrittenPageStaysWhenItGoesToItsBaseAddress)
{
    // Loading the base address would replace the page with nothing: the
    // page, and its state, stay; moving within the document is fine.
    WritePage(QStringLiteral("<p>written</p>"));
    // The mark lives on the window object, so it is lost as soon as another document replaces this
    // one; the hash change keeps the document and therefore the mark.
    EvalText(&browser, QStringLiteral("location.hash = 'route'; window.mark = 'kept'; 1"));
    EXPECT_TRUE(
        maptest::WaitUntil([&] { return EvalText(&browser, QStringLiteral("location.hash")) == "#route"; }));
    for (const char *away :
         {"location.href = location.origin + '/'", "location.href = location.origin + '/other'",
          "location.href = 'data:text/html,other'"}) {
        // The three targets are the page's own base address, another path below it and a data
        // address. Each starts from a timer so that the evaluation finishes first.
        EvalText(&browser, QStringLiteral("setTimeout(function () { %1; }, 0); 1").arg(QLatin1String(away)));
        maptest::Spin(300);
        EXPECT_EQ(EvalText(&browser, QStringLiteral("String(window.mark)")), QStringLiteral("kept")) << away;
    }
    EXPECT_EQ(EvalText(&browser, QStringLiteral("document.querySelector('p').textContent")),
              QStringLiteral("written"));
}

TEST_F(SimpleBrowserTest, AWrittenPageReachesNoLocalFileAndNoNativeObject)
{
    // A request for a file can report status 0 even when it was read, so the synchronous request
    // counts as refused only if the response text is empty as well.
    WritePage(QStringLiteral("<script>"
                             "fetch('file:///etc/hostname').then(function () { window.fetched = 'read'; },"
                             "  function () { window.fetched = 'refused'; });"
                             "var x = new XMLHttpRequest();"
                             "try { x.open('GET', 'file:///etc/hostname', false); x.send();"
                             "  window.xhr = x.status === 0 && !x.responseText ? 'refused' : 'read'; }"
                             "catch (e) { window.xhr = 'refused'; }"
                             "</script>"));
    // Waiting for the fetch is enough: its callbacks cannot run before the script has ended, and
    // by then the synchronous request has set window.xhr.
    ASSERT_TRUE(maptest::WaitUntil(
        [&] { return !EvalText(&browser, QStringLiteral("window.fetched || ''")).isEmpty(); }));
    EXPECT_EQ(EvalText(&browser, QStringLiteral("window.fetched")), QStringLiteral("refused"));
    EXPECT_EQ(EvalText(&browser, QStringLiteral("window.xhr")), QStringLiteral("refused"));
    // Qt's web channel would show up in the page as the global object qt, so its absence means
    // that no native object is offered that way.
    EXPECT_EQ(EvalText(&browser, QStringLiteral("typeof qt")), QStringLiteral("undefined"));
    EXPECT_TRUE(
        EvalText(&browser, QStringLiteral("navigator.userAgent")).endsWith(QLatin1String(" dashplay")));
    EXPECT_EQ(EvalText(&browser, QStringLiteral("location.origin")), QStringLiteral("dashplay-page://page"));
}

} // namespace

#include "SimpleBrowserTest.moc"
