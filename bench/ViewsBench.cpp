// Driving-data views on the 100 ms position tick of a one-hour recording: the
// speed gauge's ShowSpeedAt and the G-sensor graph's SetPosition, each with
// and without the repaint the tick causes, beside the slow paths they avoid
// (a linear search of readings out of order, a graph repainted from scratch).
#include "BenchSupport.h"

#include "drivingdata/views/CGSensorGraph.h"
#include "drivingdata/views/CSpeedCtrl.h"

#include <QDir>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cmath>
#include <utility>
#include <vector>

using drivingdata::CGSensorGraph;
using drivingdata::CGSensorItem;
using drivingdata::CSpeedCtrl;
using drivingdata::CSpeedItem;

namespace
{

constexpr int kHourMs = 3'600'000;
constexpr int kTickMs = 100;

// One fix a second at s x 1000 + 50 ms with a varying speed, then the final
// reading at the duration, as the player collects them.
std::vector<CSpeedItem> HourOfReadings()
{
    std::vector<CSpeedItem> readings;
    for (int s = 0; s < kHourMs / 1000; ++s)
        readings.push_back(
            {s * 1000 + 50, 1'500'000'000 + s, static_cast<float>(60 + 40 * std::sin(s / 30.0)), 1});
    readings.push_back({kHourMs, 0, readings.back().speed, 1});
    return readings;
}

// One G-sensor sample every 100 ms.
std::vector<CGSensorItem> HourOfSamples()
{
    std::vector<CGSensorItem> samples;
    for (int t = 0; t <= kHourMs; t += kTickMs)
        samples.push_back({(t / 100) % 40 - 20, (t / 700) % 30 - 15, (t % 10'000 == 5'500) ? 110 : 3, t});
    return samples;
}

// arg 0: readings in order (bisection); 1: the first two swapped, so every
// lookup walks the readings from the start.
void BM_SpeedShowSpeedAt(benchmark::State &state)
{
    std::vector<CSpeedItem> readings = HourOfReadings();
    if (state.range(0) == 1)
        std::swap(readings[0].tag, readings[1].tag);
    CSpeedCtrl gauge;
    gauge.SetReadings(std::move(readings));
    int t = 0;
    for (auto _ : state) {
        gauge.ShowSpeedAt(t);
        benchmark::DoNotOptimize(gauge.Digits());
        t = (t + kTickMs) % kHourMs;
    }
}
BENCHMARK(BM_SpeedShowSpeedAt)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The tick with the gauge's repaint: digit and unit pictures of the default
// skin's size drawn into an image.
void BM_SpeedTickWithPaint(benchmark::State &state)
{
    CSpeedCtrl gauge;
    gauge.SetReadings(HourOfReadings());
    gauge.resize(128, 40);
    QImage strip(11 * 28, 40, QImage::Format_RGB32);
    strip.fill(Qt::white);
    const QString path = QStringLiteral("%1/views-bench-digits.bmp").arg(QDir::tempPath());
    strip.save(path, "BMP");
    gauge.LoadDigitPictures(path, 28, 40, qRgb(255, 0, 255));
    QImage target(gauge.size(), QImage::Format_RGB32);
    int t = 0;
    for (auto _ : state) {
        gauge.ShowSpeedAt(t);
        gauge.render(&target);
        t = (t + kTickMs) % kHourMs;
    }
}
BENCHMARK(BM_SpeedTickWithPaint)->Unit(benchmark::kMicrosecond);

// arg 0: SetPosition alone; 1: SetPosition and the repaint from the kept
// layers; 2: the repaint rebuilding every layer (grid, 36,001 samples of
// three curves), the cost of a graph that redraws all on every tick.
void BM_GraphSetPosition(benchmark::State &state)
{
    const int mode = static_cast<int>(state.range(0));
    CGSensorGraph graph;
    graph.SetStyle(0x10301); // the main window's look, three bands
    graph.resize(520, 140);
    graph.SetSamples(HourOfSamples());
    graph.SetRange(230);
    graph.SetDuration(kHourMs);
    graph.Layout();
    QImage target(graph.size(), QImage::Format_RGB32);
    graph.render(&target);
    std::uint32_t t = 0;
    for (auto _ : state) {
        graph.SetPosition(t);
        if (mode == 2)
            graph.SetColour(CGSensorGraph::kColourGrid, QColor(0xFF, 0xFF, 0xFF));
        if (mode >= 1)
            graph.render(&target);
        benchmark::DoNotOptimize(graph.GetCurrentIndex());
        t = (t + kTickMs) % kHourMs;
    }
}
BENCHMARK(BM_GraphSetPosition)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::RunWidgetBenchmarks(argc, argv);
}
