#pragma once

#include "drivingdata/map/CMapCtrl.h"
#include "drivingdata/map/SimpleBrowser.h"
#include "platform/network/InternetConnection.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable QString values in test failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace maptest
{

// A page that records every call of the three map functions in
// `window.calls`, with the arguments as the page received them.
inline constexpr const char kRecorderPage[] = R"(<!DOCTYPE html><html><body><script>
window.calls = [];
function record(name, args) { calls.push([name].concat(Array.prototype.slice.call(args))); }
function Reset() { record("Reset", arguments); }
function DrawPoly() { record("DrawPoly", arguments); }
function DrawCurrent() { record("DrawCurrent", arguments); }
</script></body></html>)";

// Runs the event loop until `done` holds or the time is up; true when it
// held. QTest::qWaitFor sleeps between rounds of events, which slows the web
// engine's own work to a crawl (a page load takes a second instead of 30 ms).
template <typename Predicate> bool WaitUntil(Predicate done, int timeoutMs = 5000)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(5);
    deadline.start(timeoutMs);
    loop.exec();
    return done();
}

// Runs the event loop for a while.
inline void Spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs a script in the browser's page and waits for its result (an invalid
// QVariant when none came within the time).
inline QVariant Eval(drivingdata::SimpleBrowser *browser, const QString &script, int timeoutMs = 5000)
{
    auto result = std::make_shared<QVariant>();
    auto done = std::make_shared<bool>(false);
    browser->View()->page()->runJavaScript(script, [result, done](const QVariant &value) {
        *result = value;
        *done = true;
    });
    if (!WaitUntil([done] { return *done; }, timeoutMs))
        return {};
    return *result;
}

inline QString EvalText(drivingdata::SimpleBrowser *browser, const QString &script)
{
    return Eval(browser, script).toString();
}

// Waits until the page in the browser defines `function` (a written page is
// in once its scripts ran).
inline bool WaitForFunction(drivingdata::SimpleBrowser *browser, const QString &function,
                            int timeoutMs = 10000)
{
    return WaitUntil(
        [&] {
            return EvalText(browser, QStringLiteral("typeof window.%1").arg(function)) ==
                   QLatin1String("function");
        },
        timeoutMs);
}

// Clicks the middle of the page's first element matching `selector` with
// the mouse, as the user would. False when there is no such element.
inline bool ClickElement(drivingdata::SimpleBrowser *browser, const QString &selector)
{
    const QVariantList centre =
        Eval(browser,
             QStringLiteral("(function () { var e = document.querySelector(%1);"
                            " if (!e) return null; var r = e.getBoundingClientRect();"
                            " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                 .arg(QString::fromUtf8(
                     QJsonDocument(QJsonArray{selector}).toJson(QJsonDocument::Compact).chopped(1).mid(1))))
            .toList();
    QWidget *target = browser->View()->focusProxy();
    if (centre.size() != 2 || !target)
        return false;
    const QPoint point(qRound(centre[0].toDouble()), qRound(centre[1].toDouble()));
    QTest::mouseMove(target, point);
    QTest::mousePress(target, Qt::LeftButton, {}, point);
    QTest::mouseRelease(target, Qt::LeftButton, {}, point);
    return true;
}

// Puts the connection check back to the real answer when a test ends.
class ConnectionOverride
{
public:
    explicit ConnectionOverride(bool connected) { platform::InternetConnection::SetOverride(connected); }
    ~ConnectionOverride() { platform::InternetConnection::SetOverride(std::nullopt); }
    void Set(bool connected) { platform::InternetConnection::SetOverride(connected); }
    ConnectionOverride(const ConnectionOverride &) = delete;
    ConnectionOverride &operator=(const ConnectionOverride &) = delete;
};

} // namespace maptest
