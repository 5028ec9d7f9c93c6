#pragma once

#include "controls/ControlEventSink.h"
#include "drivingdata/CRoutePoint.h"

#include <QBasicTimer>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <array>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace drivingdata
{

class SimpleBrowser;
class TileSchemeHandler;

// The route map: the route of the open recording and the vehicle's position
// at the playback time, drawn by a web page (the skin's map page) in a
// browser child. The control feeds the page through its script functions
// "Reset", "DrawPoly" and "DrawCurrent" and never draws map content itself.
// While the computer is offline, while the page is not loaded, or when the
// recording has no position data, it hides the browser and shows the skin's
// pictures instead.
//
// Every 500 ms the control checks the connection, asks for the page to be
// loaded while it is not, and shows or hides the browser.
class CMapCtrl : public QWidget, public controls::ControlReporter
{
    Q_OBJECT

public:
    // One route point.
    struct DataItem {
        double latitude = 0;    // decimal degrees, negative south
        double longitude = 0;   // decimal degrees, negative west
        std::uint32_t time = 0; // media time in ms, compared as unsigned
    };

    enum class PageMode {
        None, // no page source set yet
        Url,  // a page loaded by address
        Html, // a page written from text (the skin pack's page table)
    };

    // Picture slots of `SetPicture`.
    enum PictureSlot : int {
        kPictureBackground = 0, // drawn centred whenever the control is erased
        kPictureNoConnect = 1,  // offline, or the page is not loaded
        kPictureNoGps = 2,      // the recording has no position data
    };
    static constexpr int kPictureCount = 3;

    // The posted load request; a burst of them runs once.
    static constexpr int kLoadRequestMessage = 0xA44B;
    static constexpr int kCheckIntervalMs = 500;
    // The address a written page reports as the control's page address.
    static constexpr const char *kMemoryAddress = "memory://";

    // Creates the control with its browser child (hidden until the page is
    // in) and starts the 500 ms check.
    explicit CMapCtrl(QWidget *parent = nullptr, int number = 0);
    ~CMapCtrl() override;

    // Making the first web view starts the web engine (its processes and
    // their first page), the largest part of a start: a program may hold
    // the views back until its first picture is on the screen. Meanwhile a
    // map shows its no-connection picture and keeps what it is given; the
    // controls made while held get their views on release, later ones at
    // once. Not held unless asked. A program that goes before releasing
    // them leaves the waiting controls without (makeWaiting false).
    static void HoldWebViews();
    static void ReleaseWebViews(bool makeWaiting = true);
    static bool WebViewsHeld();

    // Page source; the skin loader sets one of them from "src": an address
    // that is a URL goes to SetPageUrl, a page of the skin pack's page table
    // to SetPageHtml. Loading is requested when no page is in yet or the
    // source changed.
    void SetPageUrl(const QString &address);
    void SetPageHtml(const QString &text);

    // Loads a bitmap file into a slot (PictureSlot), replacing the previous
    // picture. False when the file does not load (the slot is then empty) or
    // the slot is out of range. A no-GPS picture that loads turns the no-GPS
    // picture on (`HasNoGpsPicture`).
    bool SetPicture(int slot, const QString &bitmapFile);

    // The skin's "drawline" is "true": `ResetTrack` sends "Reset", and the
    // player draws the route into this control after reading a recording.
    void SetDrawLine(bool enabled) { m_drawingEnabled = enabled; }
    bool IsDrawLine() const { return m_drawingEnabled; }

    // Empties the route, marks sample 0 as current and forgets the last sent
    // sample; sends "Reset" to the page when drawing is enabled.
    void ResetTrack();
    // Appends a route point unless one with the same time exists.
    void AddPoint(std::int32_t time, double latitude, double longitude);
    // Replaces the route with the points of a collected data track, each
    // added as by AddPoint.
    void SetRoute(const std::vector<CRoutePoint> &route);
    // Replaces the route with a copy of another map's route.
    void CopyPoints(const CMapCtrl &other);
    // Sends the whole route to the page with "DrawPoly", whatever the drawing
    // flag says.
    void DrawTrack();
    // Marks the route sample in force at playback time `time` on the page
    // ("DrawCurrent"), only when it differs from the one sent last.
    void ShowPosition(std::int32_t time);
    // Index of the sample in force at `time`: the last sample whose time is
    // not above it, 0 for any time before the second sample, -1 without
    // samples.
    int FindSample(std::int32_t time) const;

    // Set by the player when it has read the recording's data track into this
    // control, cleared when it closes the recording.
    void SetDataCollected(bool collected) { m_dataCollected = collected; }
    bool IsDataCollected() const { return m_dataCollected; }

    // Builds the value list of a script call: every number with six
    // decimals in the C locale, each of type "64-bit float".
    static void AppendCoordinate(QStringList &values, QList<int> &types, double value);

    // State, for the views that drive the control and for tests.
    const QList<DataItem> &Samples() const { return m_samples; }
    int CurrentIndex() const { return m_currentIndex; }
    int LastSentIndex() const { return m_lastSentIndex; }
    PageMode GetPageMode() const { return m_pageMode; }
    QString PageAddress() const { return m_pageAddress; }
    QString PageText() const { return m_pageText; }
    bool IsBrowserCreated() const { return m_browser != nullptr; }
    bool IsPageLoaded() const { return m_pageLoaded; }
    bool IsOffline() const { return m_offline; }
    bool IsLoadRequested() const { return m_loadRequested; }
    bool IsBrowserShown() const { return m_browserShown; }
    bool HasNoGpsPicture() const { return m_noGpsPicture; }
    QImage Picture(int slot) const;
    SimpleBrowser *Browser() const { return m_browser; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void CreateBrowser();
    void RunHeldScripts();
    void PostLoadRequest();
    void OnLoadRequest();
    void OnNavigateComplete(const QUrl &url);
    void CheckConnection();
    void ShowBrowser(bool show);
    TileSchemeHandler &Tiles() const;
    // A written page learns the tiles' credit and any refusal of the tile
    // server, as the page functions "SetTileAttribution" and
    // "ShowTileNotice".
    void TellPageOfTiles();
    void ShowTileNotice(const QString &notice);
    void InvokeScript(const QString &name, const QStringList &values, const QList<int> &types);

    SimpleBrowser *m_browser = nullptr; // child window, owned through the widget tree
    // Script calls made while the web views were held, in order, for the
    // page once it is handed to the browser (a Reset drops those before it).
    struct HeldScript {
        QString name;
        QStringList values;
        QList<int> types;
    };
    QList<HeldScript> m_heldScripts;
    QBasicTimer m_checkTimer;
    PageMode m_pageMode = PageMode::None;
    QString m_pageAddress;
    QString m_pageText;
    bool m_pageLoaded = false;
    bool m_offline = false;
    bool m_loadRequested = false;
    bool m_browserShown = false;
    bool m_drawingEnabled = false;
    bool m_noGpsPicture = false;
    bool m_dataCollected = false;
    std::array<QImage, kPictureCount> m_pictures;
    QList<DataItem> m_samples;                 // ascending time, unique times
    std::unordered_set<std::uint32_t> m_times; // the times of m_samples
    int m_currentIndex = 0;
    int m_lastSentIndex = -1;
};

} // namespace drivingdata
