#include "drivingdata/map/BrowserPage.h"

#include "drivingdata/DrivingDataLog.h"

#include <QDesktopServices>

namespace drivingdata
{

namespace
{

// How long after a click or key press a navigation counts as the user's.
constexpr qint64 kUserActionMs = 2000;

bool SameDocument(const QUrl &a, const QUrl &b)
{
    return a.adjusted(QUrl::RemoveFragment) == b.adjusted(QUrl::RemoveFragment);
}

// Stands in for a new window a page asked for: it takes the first address
// the window would load, hands it to the desktop's browser when the user
// asked for it, and goes away.
class ExternalLinkPage : public QWebEnginePage
{
public:
    explicit ExternalLinkPage(BrowserPage *opener) : QWebEnginePage(opener), m_opener(opener) {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        if (m_opener->UserActedRecently() && BrowserPage::OpensExternally(url))
            QDesktopServices::openUrl(url);
        deleteLater();
        return false;
    }

private:
    BrowserPage *m_opener; // the parent
};

} // namespace

BrowserPage::BrowserPage(QObject *parent) : QWebEnginePage(parent) {}

bool BrowserPage::UserActedRecently() const
{
    return m_lastInput.isValid() && m_lastInput.elapsed() <= kUserActionMs;
}

bool BrowserPage::OpensExternally(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                             scheme == QLatin1String("mailto"));
}

bool BrowserPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (!isMainFrame)
        return true;
    if (m_allowed.isValid() && SameDocument(url, m_allowed) &&
        (!m_written || m_writeExpected || (url.hasFragment() && type != NavigationTypeReload)))
        return true;
    if (type == NavigationTypeLinkClicked && UserActedRecently() && OpensExternally(url))
        QDesktopServices::openUrl(url);
    return false;
}

QWebEnginePage *BrowserPage::createWindow(WebWindowType)
{
    return new ExternalLinkPage(this);
}

void BrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int line,
                                           const QString &source)
{
    // A skin page's console output goes to the log, never to the terminal.
    qCDebug(lcDrivingData).noquote() << "page console:" << source << line << message;
}

} // namespace drivingdata
