// Collecting data tracks of 10k, 100k and 300k lines, in process: the
// collector over lines held in memory (what `dashplay-cli track` and the
// player's OpenPair do after reading the file), and the route handed point by
// point to the route map (the player's hand-off before its bulk SetRoute; the
// map drops repeated times either way). Each line is a valid RMC sentence one
// second of the drive after the one before, so no two readings share a
// second. The time per line ("per_line") should stay flat as the track grows.
// bench/datatrack-lines.sh measures the same sizes from outside, from files.
#include "drivingdata/CV900Parser.h"
#include "drivingdata/map/CMapCtrl.h"
#include "datatrack/CDataTrackCollector.h"
#include "datatrack/CDataTrackReader.h"

#include <QApplication>
#include <QDateTime>

#include <benchmark/benchmark.h>

#include <map>
#include <vector>

namespace
{

struct TimedLine {
    QByteArray bytes;
    int timeMs;
};

// n RMC sentences 100 ms apart in media time, a second apart in GPS time.
const std::vector<TimedLine> &Lines(int n)
{
    static std::map<int, std::vector<TimedLine>> made;
    std::vector<TimedLine> &lines = made[n];
    if (lines.empty()) {
        const QDateTime start(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
        lines.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            const QDateTime t = start.addSecs(i);
            const QByteArray body = QStringLiteral("G$GPRMC,%1,A,%2,N,12208.0000,W,%3,090.0,%4,,,A")
                                        .arg(t.toString(QStringLiteral("HHmmss")))
                                        .arg(3723.0 + (i % 1000) * 0.001, 0, 'f', 4)
                                        .arg((i % 60) + 0.5, 5, 'f', 1, QLatin1Char('0'))
                                        .arg(t.toString(QStringLiteral("ddMMyy")))
                                        .toLatin1();
            lines.push_back({body, i * 100});
        }
    }
    return lines;
}

datatrack::CCollectedTrack Collect(const std::vector<TimedLine> &lines, drivingdata::CGpsArray &fixes)
{
    drivingdata::CV900Parser parser;
    size_t next = 0;
    return datatrack::CDataTrackCollector::Collect(
        parser,
        [&](QByteArray &line, int &timeMs) {
            if (next == lines.size())
                return int(datatrack::CDataTrackReader::kEndOfTrack);
            line = lines[next].bytes;
            timeMs = lines[next].timeMs;
            ++next;
            return int(datatrack::CDataTrackReader::kLine);
        },
        int64_t(lines.size()) * 100, &fixes);
}

void PerLine(benchmark::State &state, int n)
{
    state.counters["lines"] = n;
    state.counters["per_line"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Collect(benchmark::State &state)
{
    const std::vector<TimedLine> &lines = Lines(int(state.range(0)));
    for (auto _ : state) {
        drivingdata::CGpsArray fixes;
        const datatrack::CCollectedTrack track = Collect(lines, fixes);
        if (track.speeds.size() != lines.size() + 1)
            state.SkipWithError("a reading was merged away");
        benchmark::DoNotOptimize(track.route.data());
    }
    PerLine(state, int(lines.size()));
}
BENCHMARK(BM_Collect)->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);

void BM_RouteIntoMap(benchmark::State &state)
{
    const std::vector<TimedLine> &lines = Lines(int(state.range(0)));
    drivingdata::CGpsArray fixes;
    const datatrack::CCollectedTrack track = Collect(lines, fixes);
    drivingdata::CMapCtrl map;
    for (auto _ : state) {
        map.ResetTrack();
        for (const auto &point : track.route)
            map.AddPoint(point.tag, point.latitude, point.longitude);
        if (size_t(map.Samples().size()) != track.route.size())
            state.SkipWithError("a point was dropped");
    }
    PerLine(state, int(lines.size()));
}
BENCHMARK(BM_RouteIntoMap)->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
