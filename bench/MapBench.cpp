// Route map: the cost of one playback tick (ShowPosition every 100 ms; the
// goal is under 1 ms, 1% of the tick) on a one-hour route, and of drawing that route, with the real browser
// engine behind the control. The page's own work runs in the engine's processes; what is measured is the time
// the tick takes on the user-interface thread.
#include "BenchSupport.h"

#include "drivingdata/map/CMapCtrl.h"
#include "platform/network/InternetConnection.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cmath>

using drivingdata::CMapCtrl;

namespace
{

constexpr int kRouteSeconds = 3600; // one fix a second for an hour
constexpr int kTickMs = 100;

const char kPage[] = "<html><body><script>"
                     "var n = 0; function Reset() { n = 0; } function DrawPoly() { n = arguments.length; }"
                     "function DrawCurrent(lon, lat) { n++; }"
                     "</script></body></html>";

void RunEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// One map with a loaded page and a one-hour route, shared by the benchmarks.
CMapCtrl &Map()
{
    static CMapCtrl *map = [] {
        platform::InternetConnection::SetOverride(true);
        auto *m = new CMapCtrl;
        m->resize(400, 300);
        m->show();
        m->SetPageHtml(QString::fromLatin1(kPage));
        while (!m->IsPageLoaded())
            RunEvents(10);
        RunEvents(1000); // the written page is in
        for (int s = 0; s < kRouteSeconds; ++s)
            m->AddPoint(s * 1000, 37.5 + 0.0001 * s, 127.0 + 0.0001 * std::sin(s * 0.01));
        return m;
    }();
    return *map;
}

// Ticks through the hour: nine ticks in ten find the sample already sent, the
// tenth sends "DrawCurrent". Events are handled (untimed) every 100 ticks, as
// the event loop would between real ticks.
void BM_ShowPositionTick(benchmark::State &state)
{
    CMapCtrl &map = Map();
    map.ResetTrack();
    for (int s = 0; s < kRouteSeconds; ++s)
        map.AddPoint(s * 1000, 37.5 + 0.0001 * s, 127.0 + 0.0001 * std::sin(s * 0.01));
    std::int32_t t = 0;
    int ticks = 0;
    for (auto _ : state) {
        map.ShowPosition(t);
        t = (t + kTickMs) % (kRouteSeconds * 1000);
        if (++ticks % 100 == 0) {
            state.PauseTiming();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_ShowPositionTick)->Unit(benchmark::kMicrosecond);

// The worst tick: a position past the end of the route (the lookup scans it
// whole) that moves to a new sample, so "DrawCurrent" goes out every time.
void BM_ShowPositionTickAtEnd(benchmark::State &state)
{
    CMapCtrl &map = Map();
    int ticks = 0;
    for (auto _ : state) {
        // Alternate between the last two samples: each tick sends.
        map.ShowPosition(ticks % 2 ? (kRouteSeconds - 1) * 1000 + 500 : (kRouteSeconds - 2) * 1000 + 500);
        if (++ticks % 100 == 0) {
            state.PauseTiming();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_ShowPositionTickAtEnd)->Unit(benchmark::kMicrosecond);

// Sending the one-hour route to the page once ("DrawPoly", 7,200 values).
void BM_DrawTrackOneHour(benchmark::State &state)
{
    CMapCtrl &map = Map();
    for (auto _ : state) {
        map.DrawTrack();
        state.PauseTiming();
        RunEvents(5);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DrawTrackOneHour)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    return bench::RunWebEngineBenchmarks(argc, argv);
}
