#pragma once

#include "app/ShownClock.h"
#include "app/ShownSecond.h"
#include "datatrack/CDataTrackCollector.h"

#include <QString>

#include <cstdint>

namespace controls
{
class CBitmapSlider;
}

namespace drivingdata
{
class CGSensorGraph;
class CMapCtrl;
class CSpeedCtrl;
} // namespace drivingdata

namespace skin
{
class CSkinDialog;
}

namespace app
{

class MapWindowHolder;

// Hands the playback position, the opened recording's duration and the
// resets to the main window's views: the route maps (its own and the map
// window's while that is shown), the G-sensor graph, the speed gauge, the
// position slider, the time labels "p_time" and "d_time" and the time of
// day "t_clock". Each view
// picks its own sample for a position; this only distributes it. Every view
// is optional: one the skin lacks is skipped.
class PlaybackViews
{
public:
    static constexpr int kGraphRange = 230;

    PlaybackViews(skin::CSkinDialog &window, const MapWindowHolder &mapWindow);

    // Start-up looks: the graph's style and curve colours, and the gauge's
    // unit (0 km/h, nonzero mph).
    void SetUpGraph();
    void ApplySpeedUnit(quint32 speedUnit);

    // Every view to position `ms`.
    void ShowPosition(std::int32_t ms);
    // A recording of `durationMs` opened, to be played at `rate` tenths: the
    // duration label, the slider's range, the gauge's hold, the graph's time
    // scale and the map window's copy of the route.
    void ShowOpened(std::int64_t durationMs, int rate);
    // The opened recording's data track, each view its part: the graph the
    // G-sensor samples, the map the route (drawn at once when it draws
    // lines), the gauge the speed readings. Comes before ShowOpened, which
    // copies the route into the map window.
    void ShowTrack(datatrack::CCollectedTrack track);
    // The same into the views given (each may be null).
    static void ShowTrackIn(datatrack::CCollectedTrack track, drivingdata::CGSensorGraph *graph,
                            drivingdata::CMapCtrl *map, drivingdata::CSpeedCtrl *gauge);
    // The opened recording's clock (from its name; invalid for none) and its
    // fixes, for the time of day "t_clock", shown at once for position atMs.
    void ShowClock(const QDateTime &recorderStart, const drivingdata::CGpsArray &fixes,
                   std::int64_t atMs = 0);
    // The recording closed: the map no longer says that its track was read.
    void TrackClosed();
    // Nothing open: every view empty, the slider's range 0 to 0, both labels
    // at 00:00:00.
    void Reset();
    // The gauge keeps each reading for as many ticks as a second lasts at
    // `rate` tenths.
    void ApplyRate(int rate);

    // A static label's text, with the skin background repainted behind it.
    void SetLabelText(const QString &name, const QString &text);
    void ShowDurationLabel(std::int64_t ms);
    // Writes "p_time" when the whole second changes, or when `force`.
    void ShowPositionLabel(std::int64_t ms, bool force);

    qint32 ShownSecond() const { return m_shownSecond.Second(); }
    // How many times "p_time" was written.
    int PositionLabelWrites() const { return m_positionLabelWrites; }

    drivingdata::CGSensorGraph *Graph() const;
    drivingdata::CMapCtrl *Map() const;
    drivingdata::CSpeedCtrl *Gauge() const;
    controls::CBitmapSlider *Slider(const QString &name) const;

private:
    skin::CSkinDialog &m_window;
    const MapWindowHolder &m_mapWindow;
    // Writes "t_clock" when its text changes.
    void ShowClockLabel(std::int64_t ms);

    app::ShownSecond m_shownSecond;
    app::ShownClock m_clock;
    QString m_clockText;
    int m_positionLabelWrites = 0;
};

} // namespace app
