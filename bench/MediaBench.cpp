// Media engine figures on one recording (the shell script
// bench/media-vs-gst-launch.sh runs them beside gst-launch-1.0):
//   --open FILE             Open to the first frame of every stream, then the
//                           whole data track; one line "open_ms lines_ms lines"
//   --play FILE SECONDS RATE
//                           plays both streams (two windows) for SECONDS of
//                           wall time at RATE; one line "cpu_s stream_s
//                           rendered1 dropped1 rendered2 dropped2"
//   --seek FILE COUNT       COUNT accurate seeks while paused; one line
//                           "median_ms min_ms max_ms"
// Without these arguments it is a Google Benchmark program over the file
// named by DASHPLAY_MEDIA_BENCH_FILE.
#include "playback/CMediaEngine.h"
#include "playback/CMediaGraph.h"
#include "playback/IRenderTarget.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

using playback::CMediaEngine;

// Takes frames like a view would, without painting them.
class CCountingTarget : public playback::IRenderTarget
{
public:
    void SetFit(Fit) override {}
    void ShowFrame(const QImage &frame) override
    {
        ++frames;
        // QImage shares its pixels, so this keeps a reference to the newest frame without copying
        // it and lets go of the one before.
        last = frame;
    }
    int frames = 0;
    QImage last;
};

// Blocks in a nested event loop, so timers and queued calls of this thread still run; a plain
// sleep would hold them up for the whole interval.
void RunEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// User plus system time of the whole process with all its threads, so work done off the main
// thread counts too. 1.5 s user and 0.25 s system give 1.75. Callers subtract two readings.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Counts lines until ReadDataLine returns 38. A result of 0 is a line; any other is a failure, and
// 100 of them in a row also end the loop, so a track that keeps failing cannot hang the bench. One
// good line resets the failure count.
int ReadAllLines(CMediaEngine &engine)
{
    int lines = 0;
    for (int failures = 0; failures < 100;) {
        char buffer[1024];
        int length = sizeof buffer;
        int32_t timeMs = 0;
        const int result = engine.ReadDataLine(buffer, length, timeMs);
        if (result == 38)
            break;
        if (result == 0) {
            ++lines;
            failures = 0;
        } else {
            ++failures;
        }
    }
    return lines;
}

int OpenOnce(const QString &path)
{
    // The engine is declared after the targets it gets pointers to, so it is destroyed before
    // them.
    CCountingTarget front, rear;
    CMediaEngine engine;
    engine.Attach(2, &front, &rear);
    QElapsedTimer timer;
    timer.start();
    if (!engine.Open(path))
        return 1;
    const double openMs = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    const int lines = ReadAllLines(engine);
    const double linesMs = double(timer.nsecsElapsed()) / 1e6;
    std::printf("%.1f %.1f %d\n", openMs, linesMs, lines);
    return 0;
}

int PlayFor(const QString &path, int seconds, double rate)
{
    CCountingTarget front, rear;
    CMediaEngine engine;
    engine.Attach(2, &front, &rear);
    if (!engine.Open(path))
        return 1;
    engine.SetRate(float(rate));
    const double cpuStart = CpuSeconds();
    const uint64_t startMs = engine.GetPositionMs();
    if (!engine.Play())
        return 1;
    RunEventsFor(seconds * 1000);
    // Read before Pause, so the stream time covers playing only, while the CPU time below includes
    // the pause. 10 s of wall time at rate 2 come to about 20 stream seconds when playback keeps
    // up.
    const uint64_t endMs = engine.GetPositionMs();
    engine.Pause();
    const double cpu = CpuSeconds() - cpuStart;
    uint64_t rendered[2] = {}, dropped[2] = {};
    for (int k = 0; k < 2; ++k)
        engine.Graph()->SinkStats(k, rendered[k], dropped[k]);
    std::printf("%.2f %.2f %llu %llu %llu %llu\n", cpu, double(endMs - startMs) / 1000.0,
                (unsigned long long)rendered[0], (unsigned long long)dropped[0],
                (unsigned long long)rendered[1], (unsigned long long)dropped[1]);
    return 0;
}

// Deterministic spread of positions over the recording, none near another.
std::vector<int> SeekTargets(uint64_t durationMs, int count)
{
    std::vector<int> targets;
    uint32_t state = 12345;
    for (int i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        // The shift drops the low bits, which repeat soonest in such a generator. The first state
        // is 3554416254, shifted 13884438; for a 61000 ms recording that modulo 60000 is 24438, so
        // the target is 24938. At exactly 1000 ms, max makes the divisor 1 instead of 0.
        targets.push_back(int((state >> 8) % std::max<uint64_t>(1, durationMs - 1000)) + 500);
    }
    return targets;
}

int SeekMany(const QString &path, int count)
{
    CCountingTarget front, rear;
    CMediaEngine engine;
    engine.Attach(2, &front, &rear);
    if (!engine.Open(path))
        return 1;
    engine.Pause();
    std::vector<double> ms;
    for (int target : SeekTargets(engine.GetDurationMs(), count)) {
        QElapsedTimer timer;
        timer.start();
        if (!engine.SeekMs(target))
            return 1;
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    // Relies on the sort above: 3, 5, 7 and 20 give (5 + 7) / 2 = 6, and an odd count takes the
    // middle value.
    const double median = ms.size() % 2 ? ms[ms.size() / 2] : (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
    std::printf("%.1f %.1f %.1f\n", median, ms.front(), ms.back());
    return 0;
}

QString BenchFile()
{
    return qEnvironmentVariable("DASHPLAY_MEDIA_BENCH_FILE");
}

void BM_OpenToFirstFrame(benchmark::State &state)
{
    const QString path = BenchFile();
    if (path.isEmpty()) {
        state.SkipWithError("DASHPLAY_MEDIA_BENCH_FILE not set");
        return;
    }
    CCountingTarget front, rear;
    CMediaEngine engine;
    engine.Attach(2, &front, &rear);
    // The same engine opens the file again on each pass, and the time covers reading the whole
    // data track as well as Open.
    for (auto _ : state) {
        if (!engine.Open(path))
            state.SkipWithError("open failed");
        benchmark::DoNotOptimize(ReadAllLines(engine));
    }
}
BENCHMARK(BM_OpenToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_AccurateSeek(benchmark::State &state)
{
    const QString path = BenchFile();
    if (path.isEmpty()) {
        state.SkipWithError("DASHPLAY_MEDIA_BENCH_FILE not set");
        return;
    }
    CCountingTarget front, rear;
    CMediaEngine engine;
    engine.Attach(2, &front, &rear);
    if (!engine.Open(path)) {
        state.SkipWithError("open failed");
        return;
    }
    engine.Pause();
    // Built before the timed loop and used in a ring, so pass 65 seeks to the first target again.
    const std::vector<int> targets = SeekTargets(engine.GetDurationMs(), 64);
    size_t i = 0;
    for (auto _ : state)
        engine.SeekMs(targets[i++ % targets.size()]);
}
BENCHMARK(BM_AccurateSeek)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The size checks count the program name. A mode with too few arguments falls through to
    // Google Benchmark, and a number that does not parse becomes 0.
    if (args.size() >= 3 && args[1] == QLatin1String("--open"))
        return OpenOnce(args[2]);
    if (args.size() >= 5 && args[1] == QLatin1String("--play"))
        return PlayFor(args[2], args[3].toInt(), args[4].toDouble());
    if (args.size() >= 4 && args[1] == QLatin1String("--seek"))
        return SeekMany(args[2], args[3].toInt());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
