/*
 * Shows a route on a web page inside a widget, and falls back to painted pictures when the page
 * cannot be shown. Setting a page only records it and posts a load request; the check timer posts
 * again until the page has loaded, and also decides whether the browser covers the pictures. Route
 * points are kept here and passed to the page as script calls with text values and matching type
 * codes. While web views are held a control has no browser, so its script calls are queued and run
 * once a page is loaded.
 */
#include "drivingdata/map/CMapCtrl.h"

#include "controls/BitmapFile.h"
#include "drivingdata/map/SimpleBrowser.h"
#include "drivingdata/map/TileSchemeHandler.h"
#include "drivingdata/map/MapTiles.h"
#include "platform/MessageEvent.h"
#include "platform/network/InternetConnection.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QTimerEvent>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <utility>
#include <vector>

namespace drivingdata
{

namespace
{

bool g_webViewsHeld = false;
// The controls made while web views were held, in the order made.
std::vector<CMapCtrl *> &WaitingForViews()
{
    static std::vector<CMapCtrl *> waiting;
    return waiting;
}

// Set while any map control does its timer work: a tick of another map
// control that arrives meanwhile (from a nested event loop) does nothing.
bool g_timerBusy = false;

// Clears the flag on every way out of the timer work. It does not count nesting, so test
// g_timerBusy before making one: an inner scope would clear the flag for the outer one.
class BusyScope
{
public:
    BusyScope() { g_timerBusy = true; }
    ~BusyScope() { g_timerBusy = false; }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
};

void DrawCentred(QPainter &painter, const QRect &area, const QImage &picture)
{
    if (picture.isNull())
        return;
    // A picture larger than the area gets a negative offset and is cropped evenly: 400 pixels in a
    // width of 300 start at -50.
    const QPoint origin(area.left() + (area.width() - picture.width()) / 2,
                        area.top() + (area.height() - picture.height()) / 2);
    painter.drawImage(origin, picture);
}

} // namespace

CMapCtrl::CMapCtrl(QWidget *parent, int number) : QWidget(parent)
{
    SetControlNumber(number);
    setFocusPolicy(Qt::TabFocus);
    // Qt no longer clears the background, so paintEvent has to fill the whole area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);

    if (g_webViewsHeld)
        WaitingForViews().push_back(this);
    else
        CreateBrowser();
    m_checkTimer.start(kCheckIntervalMs, this);
}

CMapCtrl::~CMapCtrl()
{
    m_checkTimer.stop();
    // A control destroyed while still waiting must leave the list, or ReleaseWebViews would call
    // into a dead object.
    std::erase(WaitingForViews(), this);
}

// Affects controls constructed from now on; those that already have a browser keep it.
void CMapCtrl::HoldWebViews()
{
    g_webViewsHeld = true;
}

// Lifts the hold and empties the waiting list in either case. With makeWaiting false the waiting
// controls stay without a browser and go on painting their pictures.
void CMapCtrl::ReleaseWebViews(bool makeWaiting)
{
    g_webViewsHeld = false;
    const std::vector<CMapCtrl *> waiting = std::exchange(WaitingForViews(), {});
    if (!makeWaiting)
        return;
    for (CMapCtrl *control : waiting)
        control->CreateBrowser();
}

bool CMapCtrl::WebViewsHeld()
{
    return g_webViewsHeld;
}

void CMapCtrl::CreateBrowser()
{
    m_browser = new SimpleBrowser(this);
    m_browser->hide();
    m_browser->setGeometry(-1, -1, width() + 2, height() + 2);
    connect(m_browser, &SimpleBrowser::NavigateComplete, this, &CMapCtrl::OnNavigateComplete);
    connect(&Tiles(), &TileSchemeHandler::Refused, this, &CMapCtrl::ShowTileNotice);
    // A page asked for while held comes now.
    if (m_loadRequested)
        PostLoadRequest();
}

// The request flag stays set, which is what lets the timer check the connection and retry. Setting
// the same address again once it has loaded posts nothing.
void CMapCtrl::SetPageUrl(const QString &address)
{
    const bool changed = m_pageMode != PageMode::Url || m_pageAddress != address;
    m_pageMode = PageMode::Url;
    m_pageAddress = address;
    m_pageText.clear();
    m_loadRequested = true;
    if (!m_pageLoaded || changed)
        PostLoadRequest();
}

void CMapCtrl::SetPageHtml(const QString &text)
{
    const bool changed = m_pageMode != PageMode::Html || m_pageText != text;
    m_pageMode = PageMode::Html;
    m_pageAddress = QString::fromLatin1(kMemoryAddress);
    m_pageText = text;
    m_loadRequested = true;
    if (!m_pageLoaded || changed)
        PostLoadRequest();
}

bool CMapCtrl::SetPicture(int slot, const QString &bitmapFile)
{
    if (slot < 0 || slot >= kPictureCount)
        return false;
    // A failed load still replaces the slot, with a null image that DrawCentred skips.
    m_pictures[slot] = controls::LoadBitmapFile(bitmapFile);
    const bool loaded = !m_pictures[slot].isNull();
    if (loaded && slot == kPictureNoGps)
        m_noGpsPicture = true;
    update();
    return loaded;
}

QImage CMapCtrl::Picture(int slot) const
{
    if (slot < 0 || slot >= kPictureCount)
        return {};
    return m_pictures[slot];
}

void CMapCtrl::ResetTrack()
{
    m_samples.clear();
    m_times.clear();
    m_currentIndex = 0;
    // No index equals -1, so the next ShowPosition sends its point even when that is index 0
    // again.
    m_lastSentIndex = -1;
    if (m_drawingEnabled)
        InvokeScript(QStringLiteral("Reset"), {}, {});
}

// The time identifies a point: a second point with a time already present is dropped and the first
// one stays.
void CMapCtrl::AddPoint(std::int32_t time, double latitude, double longitude)
{
    const auto t = static_cast<std::uint32_t>(time);
    if (m_times.insert(t).second)
        m_samples.append(DataItem{latitude, longitude, t});
}

// Both containers are cleared together, because a time left in m_times would make AddPoint drop
// the new point of that time. Nothing is drawn until DrawTrack.
void CMapCtrl::SetRoute(const std::vector<CRoutePoint> &route)
{
    m_samples.clear();
    m_times.clear();
    m_samples.reserve(qsizetype(route.size()));
    m_times.reserve(route.size());
    for (const CRoutePoint &point : route)
        AddPoint(point.tag, point.latitude, point.longitude);
}

void CMapCtrl::CopyPoints(const CMapCtrl &other)
{
    m_samples = other.m_samples;
    m_times = other.m_times;
}

// Sends the route as one flat list, latitude before longitude, so two points make four values.
void CMapCtrl::DrawTrack()
{
    QStringList values;
    QList<int> types;
    values.reserve(m_samples.size() * 2);
    types.reserve(m_samples.size() * 2);
    for (const DataItem &item : std::as_const(m_samples)) {
        AppendCoordinate(values, types, item.latitude);
        AppendCoordinate(values, types, item.longitude);
    }
    InvokeScript(QStringLiteral("DrawPoly"), values, types);
}

void CMapCtrl::ShowPosition(std::int32_t time)
{
    if (m_offline || !m_pageLoaded)
        return;
    if (m_samples.isEmpty()) {
        if (m_noGpsPicture && m_browserShown)
            ShowBrowser(false);
        return;
    }
    m_currentIndex = FindSample(time);
    // Playback asks far more finely than the fixes change, so a position within the same fix costs
    // no script call.
    if (m_currentIndex == m_lastSentIndex)
        return;
    const DataItem &item = m_samples[m_currentIndex];
    QStringList values;
    QList<int> types;
    AppendCoordinate(values, types, item.latitude);
    AppendCoordinate(values, types, item.longitude);
    InvokeScript(QStringLiteral("DrawCurrent"), values, types);
    m_lastSentIndex = m_currentIndex;
}

// Gives the last sample not later than the time, provided the samples are in ascending order. With
// times 10, 20 and 30, time 25 gives index 1, time 5 gives 0 and time 40 gives 2. Without samples
// the result is -1, so ShowPosition tests for that first.
int CMapCtrl::FindSample(std::int32_t time) const
{
    const auto t = static_cast<std::uint32_t>(time);
    const qsizetype n = m_samples.size();
    for (qsizetype j = 1; j < n; ++j)
        if (m_samples[j].time > t)
            return static_cast<int>(j - 1);
    return static_cast<int>(n - 1);
}

void CMapCtrl::AppendCoordinate(QStringList &values, QList<int> &types, double value)
{
    // The C locale keeps the decimal point, so 37.5 becomes 37.500000 under any user locale.
    // Values and types must grow together, one type code per value.
    values.append(QLocale::c().toString(value, 'f', 6));
    types.append(SimpleBrowser::kScriptDouble);
}

bool CMapCtrl::event(QEvent *event)
{
    if (event->type() == static_cast<QEvent::Type>(kLoadRequestMessage)) {
        OnLoadRequest();
        return true;
    }
    return QWidget::event(event);
}

void CMapCtrl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = rect();
    painter.fillRect(area, palette().button());
    DrawCentred(painter, area, m_pictures[kPictureBackground]);
    // A missing connection or page takes precedence over missing GPS data, and the latter is
    // reported only once the data has been collected.
    if (m_offline || !m_pageLoaded)
        DrawCentred(painter, area, m_pictures[kPictureNoConnect]);
    else if (m_dataCollected && m_noGpsPicture && m_samples.isEmpty())
        DrawCentred(painter, area, m_pictures[kPictureNoGps]);
}

void CMapCtrl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // One pixel of the browser lies outside the control on each side, so
    // the page's own border never shows.
    if (m_browser)
        m_browser->setGeometry(-1, -1, width() + 2, height() + 2);
}

void CMapCtrl::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_checkTimer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    // The tick is dropped, not postponed; the next interval does the check.
    if (g_timerBusy)
        return;
    const BusyScope busy;
    if (m_loadRequested)
        CheckConnection();
}

void CMapCtrl::PostLoadRequest()
{
    QCoreApplication::postEvent(this, new platform::MessageEvent(kLoadRequestMessage, 0, 0));
}

void CMapCtrl::OnLoadRequest()
{
    // Requests already waiting in the queue would only repeat this one.
    QCoreApplication::removePostedEvents(this, kLoadRequestMessage);
    // Returning here loses nothing: the request flag stays set, and CheckConnection posts again
    // while the page is not loaded.
    if (!m_browser || !platform::InternetConnection::IsConnected())
        return;
    switch (m_pageMode) {
    case PageMode::Url:
        // A page still on its way is not started again: a page slower than
        // the check interval would never arrive.
        if (!m_pageAddress.isEmpty() && m_browser->NavigationTarget() != QUrl(m_pageAddress))
            m_browser->Navigate(m_pageAddress);
        RunHeldScripts();
        break;
    case PageMode::Html:
        if (!m_pageText.isEmpty()) {
            m_browser->Clear();
            m_browser->Write(m_pageText);
            // A written page counts as loaded at once, since OnNavigateComplete only accepts pages
            // set by address. The flag is set before the scripts that follow.
            m_pageLoaded = true;
            TellPageOfTiles();
            RunHeldScripts();
        }
        break;
    case PageMode::None:
        break;
    }
}

void CMapCtrl::OnNavigateComplete(const QUrl &url)
{
    // Completions of other addresses are ignored. A trailing slash makes no difference, so a page
    // set as /map also matches /map/.
    if (m_loadRequested && m_pageMode == PageMode::Url &&
        url.matches(QUrl(m_pageAddress), QUrl::StripTrailingSlash))
        m_pageLoaded = true;
}

void CMapCtrl::CheckConnection()
{
    if (!platform::InternetConnection::IsConnected()) {
        m_offline = true;
        // The browser lies over the whole control, so it has to be hidden for the painted picture
        // to be seen.
        ShowBrowser(false);
        update();
        return;
    }
    m_offline = false;
    if (!m_pageLoaded)
        PostLoadRequest();
    // With no fixes at all the no-GPS picture replaces the map; if there is no such picture, the
    // map is shown without a route.
    if (m_dataCollected && m_samples.isEmpty()) {
        if (m_noGpsPicture)
            ShowBrowser(false);
        else if (m_pageLoaded && !m_browserShown)
            ShowBrowser(true);
    } else if (m_pageLoaded && !m_browserShown) {
        ShowBrowser(true);
    }
}

// Needs m_browser, so call it only after CreateBrowser.
TileSchemeHandler &CMapCtrl::Tiles() const
{
    return TileSchemeHandler::Of(m_browser->View()->page()->profile());
}

void CMapCtrl::TellPageOfTiles()
{
    const QString attribution = CurrentTileSettings().attribution.trimmed();
    if (!attribution.isEmpty())
        InvokeScript(QStringLiteral("SetTileAttribution"), {attribution}, {SimpleBrowser::kScriptText});
    // Asks for the current notice as well, because a Refused signal may have come before this page
    // was written.
    if (const QString notice = Tiles().Notice(); !notice.isEmpty())
        ShowTileNotice(notice);
}

void CMapCtrl::ShowTileNotice(const QString &notice)
{
    // In Url mode the notice is dropped, as only a written page is expected to have this function.
    if (m_pageMode == PageMode::Html)
        InvokeScript(QStringLiteral("ShowTileNotice"), {notice}, {SimpleBrowser::kScriptText});
}

void CMapCtrl::ShowBrowser(bool show)
{
    if (!m_browser)
        return;
    m_browser->setVisible(show);
    m_browserShown = show;
    if (!show)
        update();
}

void CMapCtrl::InvokeScript(const QString &name, const QStringList &values, const QList<int> &types)
{
    if (m_browser) {
        m_browser->InvokeScript(name, values, types);
        return;
    }
    // A reset makes the calls queued before it pointless: DrawPoly, Reset, DrawPoly is held as
    // Reset, DrawPoly.
    if (name == QLatin1String("Reset"))
        m_heldScripts.clear();
    m_heldScripts.append(HeldScript{name, values, types});
}

void CMapCtrl::RunHeldScripts()
{
    // The queue is emptied before the calls run, in their original order, so a later load request
    // does not repeat them.
    const QList<HeldScript> held = std::exchange(m_heldScripts, {});
    for (const HeldScript &call : held)
        m_browser->InvokeScript(call.name, call.values, call.types);
}

} // namespace drivingdata
