/*
 * Passes playback state on to the controls of one skinned window. No control pointer is kept: each
 * is looked up at the call that needs it, and a null result skips that view. ShowTrack loads the
 * data, ShowOpened fits the ranges to the duration, and ShowPosition then moves the views by a
 * time in milliseconds, passing over a map, graph or gauge without data. The position and clock
 * texts are remembered between calls, so that a new position rewrites a label only when what it
 * shows has changed.
 */
#include "app/ui/PlaybackViews.h"

#include "app/PlaybackRate.h"
#include "app/TimeText.h"
#include "app/ui/MapWindowHolder.h"
#include "controls/CBitmapSlider.h"
#include "drivingdata/dialogs/CMapDlg.h"
#include "drivingdata/map/CMapCtrl.h"
#include "drivingdata/views/CGSensorGraph.h"
#include "drivingdata/views/CSpeedCtrl.h"
#include "skin/dialogs/CSkinDialog.h"
#include "skin/model/ControlKind.h"

#include <QVariant>

#include <limits>
#include <utility>

namespace app
{

using namespace skin;

namespace
{

// Durations are 64-bit milliseconds, but the slider and the graph take 32 bits. A length above
// 2147483647 ms, a little under 25 days, is pinned there instead of wrapping to a negative number.
std::int32_t ClampToInt32(std::int64_t value)
{
    return std::int32_t(qBound(std::int64_t(std::numeric_limits<std::int32_t>::min()), value,
                               std::int64_t(std::numeric_limits<std::int32_t>::max())));
}

} // namespace

PlaybackViews::PlaybackViews(CSkinDialog &window, const MapWindowHolder &mapWindow)
    : m_window(window), m_mapWindow(mapWindow)
{
}

void PlaybackViews::SetUpGraph()
{
    drivingdata::CGSensorGraph *graph = Graph();
    if (!graph)
        return;
    // No label box; time labels along the top of the plot.
    graph->SetStyle((graph->GetStyle() & ~std::uint32_t(0x40004)) | 0x10000);
    graph->Layout();
    graph->SetColour(drivingdata::CGSensorGraph::kColourX, QColor(0, 255, 0));
    graph->SetColour(drivingdata::CGSensorGraph::kColourY, QColor(255, 0, 0));
    graph->SetColour(drivingdata::CGSensorGraph::kColourZ, QColor(0, 255, 255));
}

void PlaybackViews::ApplySpeedUnit(quint32 speedUnit)
{
    drivingdata::CSpeedCtrl *gauge = Gauge();
    if (!gauge)
        return;
    gauge->SetUnitIndex(std::int32_t(speedUnit));
    // Unit 0 leaves the factor at 1.0; any other unit gets the mile factor, so the index and the
    // factor have to be set together.
    gauge->SetFactor(speedUnit != 0 ? drivingdata::CSpeedCtrl::kMilesPerKilometre : 1.0f);
    gauge->update();
}

void PlaybackViews::ShowPosition(std::int32_t ms)
{
    drivingdata::CGSensorGraph *graph = Graph();
    drivingdata::CMapCtrl *map = Map();
    drivingdata::CSpeedCtrl *gauge = Gauge();
    controls::CBitmapSlider *slider = Slider(QStringLiteral("play_slider"));
    // The map window is reached only inside this test: while the main map is absent or has no
    // samples, neither map is marked.
    if (map && !map->Samples().isEmpty()) {
        // A hidden map window is left behind on purpose: MapWindowHolder::Show() marks the main
        // map's current sample on it when it appears.
        if (m_mapWindow.IsShown())
            if (drivingdata::CMapCtrl *big = m_mapWindow.Map())
                big->ShowPosition(ms);
        map->ShowPosition(ms);
    }
    if (graph && graph->GetCount() > 0)
        graph->SetPosition(std::uint32_t(ms));
    if (slider) {
        slider->SetValue(ms);
        // repaint() draws at once, where update() would wait for the event loop.
        slider->repaint();
    }
    if (gauge && gauge->GetCount() > 0)
        gauge->ShowSpeedAt(ms);
    ShowPositionLabel(ms, false);
    ShowClockLabel(ms);
}

void PlaybackViews::ShowClock(const QDateTime &recorderStart, const drivingdata::CGpsArray &fixes,
                              std::int64_t atMs)
{
    // Opened first, because ShowClockLabel takes its text from m_clock.
    m_clock.Open(recorderStart, fixes);
    ShowClockLabel(atMs);
}

void PlaybackViews::ShowClockLabel(std::int64_t ms)
{
    QString text = m_clock.TextAt(ms);
    // Comparing the texts saves the property write and the redraw while the time of day stands
    // still. m_clockText starts empty, so an empty first text writes nothing.
    if (text == m_clockText)
        return;
    m_clockText = std::move(text);
    SetLabelText(QStringLiteral("t_clock"), m_clockText);
}

void PlaybackViews::ShowOpened(std::int64_t durationMs, int rate)
{
    ShowDurationLabel(durationMs);
    if (controls::CBitmapSlider *slider = Slider(QStringLiteral("play_slider")))
        slider->SetValueRange(0, ClampToInt32(durationMs), false);
    ApplyRate(rate);
    if (drivingdata::CGSensorGraph *graph = Graph()) {
        graph->SetRange(kGraphRange);
        graph->SetDuration(ClampToInt32(durationMs));
        graph->update();
    }
    drivingdata::CMapCtrl *map = Map();
    drivingdata::CMapCtrl *big = m_mapWindow.Map();
    // The copy is made even while the map window is hidden, so that showing it later finds the
    // route there. If that window has not been made, Map() is null and MapWindowHolder::Create()
    // does the copying when it is.
    if (map && big) {
        big->CopyPoints(*map);
        big->DrawTrack();
    }
}

void PlaybackViews::ShowTrack(datatrack::CCollectedTrack track)
{
    ShowTrackIn(std::move(track), Graph(), Map(), Gauge());
}

void PlaybackViews::ShowTrackIn(datatrack::CCollectedTrack track, drivingdata::CGSensorGraph *graph,
                                drivingdata::CMapCtrl *map, drivingdata::CSpeedCtrl *gauge)
{
    // The track is owned by this call, and its samples, route and speeds are separate members:
    // moving the samples out leaves the other two whole for the steps below.
    if (graph)
        graph->SetSamples(std::move(track.samples));
    if (map) {
        map->SetRoute(track.route);
        map->SetDataCollected(true);
        if (map->IsDrawLine())
            map->DrawTrack();
    }
    if (gauge)
        gauge->SetReadings(std::move(track.speeds));
}

void PlaybackViews::TrackClosed()
{
    // Takes back only the mark set in ShowTrackIn; the route, samples and readings stay until
    // Reset().
    if (drivingdata::CMapCtrl *map = Map())
        map->SetDataCollected(false);
}

void PlaybackViews::Reset()
{
    if (drivingdata::CGSensorGraph *graph = Graph()) {
        graph->ClearSamples();
        graph->update();
    }
    if (drivingdata::CMapCtrl *map = Map())
        map->ResetTrack();
    if (drivingdata::CMapCtrl *big = m_mapWindow.Map())
        big->ResetTrack();
    if (drivingdata::CSpeedCtrl *gauge = Gauge()) {
        gauge->ClearReadings();
        gauge->Blank();
        gauge->update();
    }
    if (controls::CBitmapSlider *slider = Slider(QStringLiteral("play_slider")))
        slider->SetValueRange(0, 0, true);
    // Written only when Reset() returns true, and then by force, so that the write does not hang
    // on a comparison with the second just reset.
    if (m_shownSecond.Reset())
        ShowPositionLabel(0, true);
    SetLabelText(QStringLiteral("d_time"), TimeText(0));
    // Closed before the label is refreshed, or the text would still come from the last recording's
    // clock.
    m_clock.Close();
    ShowClockLabel(0);
}

void PlaybackViews::ApplyRate(int rate)
{
    if (drivingdata::CSpeedCtrl *gauge = Gauge())
        gauge->SetHoldLimit(HoldLimitForRate(rate));
}

void PlaybackViews::SetLabelText(const QString &name, const QString &text)
{
    QWidget *label = m_window.GetControl(kKindStatic, name);
    if (!label)
        return;
    // The control is known here only as a QWidget, so the text goes in through the Qt property
    // system, without its concrete class.
    label->setProperty("text", text);
    m_window.RedrawControl(name, kKindStatic);
}

void PlaybackViews::ShowDurationLabel(std::int64_t ms)
{
    SetLabelText(QStringLiteral("d_time"), TimeText(WholeSeconds(ms)));
}

void PlaybackViews::ShowPositionLabel(std::int64_t ms, bool force)
{
    if (!m_shownSecond.Update(ms, force))
        return;
    // Counted before the label is looked up, so the number also rises with a skin that has no
    // "p_time".
    ++m_positionLabelWrites;
    SetLabelText(QStringLiteral("p_time"), TimeText(m_shownSecond.Second()));
}

drivingdata::CGSensorGraph *PlaybackViews::Graph() const
{
    return m_window.GetControlAs<drivingdata::CGSensorGraph>(kKindGraph, QStringLiteral("gsensor"));
}

drivingdata::CMapCtrl *PlaybackViews::Map() const
{
    return m_window.GetControlAs<drivingdata::CMapCtrl>(kKindMap, QStringLiteral("trace_map"));
}

drivingdata::CSpeedCtrl *PlaybackViews::Gauge() const
{
    return m_window.GetControlAs<drivingdata::CSpeedCtrl>(kKindSpeed, QStringLiteral("speed"));
}

controls::CBitmapSlider *PlaybackViews::Slider(const QString &name) const
{
    return m_window.GetControlAs<controls::CBitmapSlider>(kKindSlider, name);
}

} // namespace app
