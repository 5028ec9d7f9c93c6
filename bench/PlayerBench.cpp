// Player control figures on a front and rear recording pair, each against the
// media engines alone (bench/player-vs-engine.sh runs both sides in turn):
//   --play player|engines FRONT REAR SECONDS RATE
//       plays the pair for SECONDS of wall time at RATE. "player": the player
//       control with two visible views in a shown window, painting every
//       frame it gets; "engines": two engines whose frames are discarded.
//       One line "cpu_s stream_s shown1 shown2" (frames painted, or taken
//       by the discarding targets).
//   --scrub player FRONT REAR STEP_MS COUNT
//       paused, COUNT scrubs (ScrubMs, as a dragged slider asks) each STEP_MS
//       after the last (negative: back), each until both views painted
//       its picture. One line "median_ms min_ms max_ms".
//   --open player|engines FRONT REAR
//       "player": OpenPair (data track into a graph and a gauge included)
//       until both views have painted their first picture; "engines": both
//       engines' Open until both targets have their first picture. Either
//       side has probed the media components first (the player's Initialize
//       does). One line "ms".
//   --stalls player FRONT REAR
//       the longest time the UI thread's event loop did not run (a 1 ms
//       timer's longest gap) while the player opens, plays 6 s, pauses,
//       seeks (while playing and paused), follows a dragged slider back
//       and forth as the main window does (a new position every 16 ms, let
//       go with an exact seek) and stops. One line a phase "phase max_ms",
//       then "all max_ms".
//   --joins player FRONT REAR FRONT REAR ...
//       plays the recordings as one timeline from the start to its end; at
//       each join, how long each view kept its last picture of the one
//       recording before the first of the next came (the longest gap
//       between two pictures there). One line "join front_ms rear_ms" a join.
#include "drivingdata/CV900Parser.h"
#include "drivingdata/views/CGSensorGraph.h"
#include "drivingdata/views/CSpeedCtrl.h"
#include "playback/CMediaEngine.h"
#include "playback/IRenderTarget.h"
#include "playback/player/CQorPlayer.h"
#include "playback/player/CQorViewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{

using playback::CMediaEngine;
using playback::CQorPlayer;

class CDiscardingTarget : public playback::IRenderTarget
{
public:
    void SetFit(Fit) override {}
    void ShowFrame(const QImage &) override { ++frames; }
    long long frames = 0;
};

void RunEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs events until done() or the time limit; false when it ran out.
bool RunEventsUntil(const std::function<bool()> &done, int limitMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The main window's layout of the default skin: front 832 x 468, rear
// 400 x 225 beside it.
struct PlayerHost {
    QWidget window;
    drivingdata::CV900Parser parser;
    drivingdata::CGSensorGraph *graph = nullptr;
    drivingdata::CSpeedCtrl *gauge = nullptr;
    CQorPlayer *player = nullptr;

    PlayerHost()
    {
        window.resize(1280, 720);
        graph = new drivingdata::CGSensorGraph(&window);
        graph->setGeometry(160, 504, 672, 128);
        gauge = new drivingdata::CSpeedCtrl(&window);
        gauge->setGeometry(0, 504, 160, 128);
        player = new CQorPlayer;
        player->Create(QRect(0, 36, 1232, 468), &window, 0xEF50);
        player->SetSeparateFiles(true);
        player->AddView("front", QRect(0, 0, 832, 468), true);
        player->AddView("rear", QRect(832, 0, 400, 225), true);
        player->Initialize(&parser);
        window.show();
        player->show();
    }
    // Opens as the main window does: the data track into the graph and the gauge.
    bool Open(const QString &front, const QString &rear)
    {
        if (player->OpenPair(front, rear, nullptr) <= 0)
            return false;
        datatrack::CCollectedTrack track = player->TakeTrack();
        graph->SetSamples(std::move(track.samples));
        gauge->SetReadings(std::move(track.speeds));
        return true;
    }
    long long Painted(int view) const { return player->View(view)->FramesPainted(); }
};

int PlayPlayer(const QString &front, const QString &rear, int seconds, float rate)
{
    PlayerHost host;
    if (!host.Open(front, rear) || host.player->GetStreamCount() != 2)
        return 1;
    host.player->SetRate(rate);
    RunEventsFor(100);
    const long long painted0 = host.Painted(0), painted1 = host.Painted(1);
    const double cpuStart = CpuSeconds();
    const int64_t startMs = host.player->GetPositionMs();
    host.player->Play();
    RunEventsFor(seconds * 1000);
    const int64_t endMs = host.player->GetPositionMs();
    host.player->Pause();
    const double cpu = CpuSeconds() - cpuStart;
    std::printf("%.2f %.2f %lld %lld\n", cpu, double(endMs - startMs) / 1000.0, host.Painted(0) - painted0,
                host.Painted(1) - painted1);
    return 0;
}

int PlayEngines(const QString &front, const QString &rear, int seconds, float rate)
{
    CDiscardingTarget targets[2];
    CMediaEngine engines[2];
    const QString paths[2] = {front, rear};
    for (int i = 0; i < 2; ++i) {
        engines[i].Attach(1, &targets[i], nullptr);
        if (!engines[i].Open(paths[i]))
            return 1;
        engines[i].SetRate(rate);
    }
    RunEventsFor(100);
    const long long taken0 = targets[0].frames, taken1 = targets[1].frames;
    const double cpuStart = CpuSeconds();
    const uint64_t startMs = engines[0].GetPositionMs();
    for (CMediaEngine &engine : engines)
        engine.Play();
    RunEventsFor(seconds * 1000);
    const uint64_t endMs = engines[0].GetPositionMs();
    for (CMediaEngine &engine : engines)
        engine.Pause();
    const double cpu = CpuSeconds() - cpuStart;
    std::printf("%.2f %.2f %lld %lld\n", cpu, double(endMs - startMs) / 1000.0, targets[0].frames - taken0,
                targets[1].frames - taken1);
    return 0;
}

int OpenPlayer(const QString &front, const QString &rear)
{
    PlayerHost host;
    RunEventsFor(50);
    QElapsedTimer timer;
    timer.start();
    if (!host.Open(front, rear) || host.player->GetStreamCount() != 2)
        return 1;
    if (!RunEventsUntil([&] { return host.Painted(0) > 0 && host.Painted(1) > 0; }))
        return 1;
    std::printf("%.1f\n", double(timer.nsecsElapsed()) / 1e6);
    return 0;
}

int OpenEngines(const QString &front, const QString &rear)
{
    CDiscardingTarget targets[2];
    CMediaEngine engines[2];
    for (int i = 0; i < 2; ++i)
        engines[i].Attach(1, &targets[i], nullptr);
    // As the player's Initialize does at start-up: the components are
    // loaded before anything opens.
    engines[0].CheckComponents();
    RunEventsFor(50);
    QElapsedTimer timer;
    timer.start();
    if (!engines[0].Open(front) || !engines[1].Open(rear))
        return 1;
    if (!RunEventsUntil([&] { return targets[0].frames > 0 && targets[1].frames > 0; }))
        return 1;
    std::printf("%.1f\n", double(timer.nsecsElapsed()) / 1e6);
    return 0;
}

int ScrubPlayer(const QString &front, const QString &rear, int stepMs, int count)
{
    PlayerHost host;
    if (!host.Open(front, rear) || host.player->GetStreamCount() != 2)
        return 1;
    host.player->Play();
    RunEventsFor(100);
    host.player->Pause();
    int32_t ms = stepMs < 0 ? int32_t(host.player->GetDurationMs()) - 1000 : 1000;
    host.player->SeekMs(ms, false);
    RunEventsFor(100);
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        ms += stepMs;
        const long long painted0 = host.Painted(0), painted1 = host.Painted(1);
        QElapsedTimer timer;
        timer.start();
        if (!host.player->ScrubMs(ms))
            return 1;
        if (!RunEventsUntil([&] {
                return host.player->ScrubSettled() && host.Painted(0) > painted0 &&
                       host.Painted(1) > painted1;
            })) {
            std::fprintf(stderr, "scrub %d to %d ms: settled %d, painted %lld %lld\n", i, ms,
                         int(host.player->ScrubSettled()), host.Painted(0) - painted0,
                         host.Painted(1) - painted1);
            return 1;
        }
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("%.1f %.1f %.1f\n", times[times.size() / 2], times.front(), times.back());
    return 0;
}

// The longest gap between two ticks of a 1 ms timer on the UI thread: how
// long the event loop was kept from running (painting, input) at most.
class CStallMeter
{
public:
    CStallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.start();
        m_since.start();
    }
    // The longest gap since the last call (a call under way counts up to now).
    double Take()
    {
        Tick();
        const double longest = m_longestMs;
        m_longestMs = 0;
        return longest;
    }

private:
    void Tick()
    {
        m_longestMs = std::max(m_longestMs, double(m_since.nsecsElapsed()) / 1e6);
        m_since.restart();
    }
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_longestMs = 0;
};

int StallsPlayer(const QString &front, const QString &rear)
{
    PlayerHost host;
    CQorPlayer &p = *host.player;
    RunEventsFor(100);
    CStallMeter meter;
    double all = 0;
    const auto report = [&](const char *phase) {
        const double ms = meter.Take();
        all = std::max(all, ms);
        std::printf("%s %.1f\n", phase, ms);
    };
    meter.Take();
    const int64_t duration = p.OpenPair(front, rear, nullptr);
    if (duration <= 0)
        return 1;
    RunEventsFor(100);
    report("open");
    p.Play();
    RunEventsFor(6000);
    report("play");
    p.Pause();
    RunEventsFor(200);
    report("pause");
    p.Play();
    for (int i = 0; i < 8; ++i) {
        p.SeekMs(int32_t((duration * (i * 37 % 100)) / 100), true);
        RunEventsFor(150);
    }
    report("seek-playing");
    p.Pause();
    for (int i = 0; i < 8; ++i) {
        p.SeekMs(int32_t((duration * (i * 53 % 100)) / 100), true);
        RunEventsFor(100);
    }
    report("seek-paused");
    // A thumb dragged at 1 s a step back and forth, 16 ms apart; each
    // position asked for again until it is taken, as the window does.
    int32_t wanted = int32_t(duration / 2);
    QElapsedTimer drag;
    drag.start();
    for (int i = 0; i < 120; ++i) {
        wanted += (i / 30) % 2 == 0 ? -100 : 100;
        wanted = std::clamp<int32_t>(wanted, 0, int32_t(duration));
        QElapsedTimer step;
        step.start();
        while (step.elapsed() < 16) {
            p.ScrubMs(wanted);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        }
    }
    p.SeekMs(wanted, true);
    RunEventsFor(200);
    report("scrub");
    p.Play();
    RunEventsFor(500);
    meter.Take();
    p.Stop();
    RunEventsFor(200);
    report("stop");
    std::printf("all %.1f\n", all);
    return 0;
}

int JoinsPlayer(const QStringList &files)
{
    PlayerHost host;
    CQorPlayer &p = *host.player;
    QList<playback::Recording> recordings;
    for (int i = 0; i + 1 < files.size(); i += 2)
        recordings.push_back({files[i], files[i + 1]});
    if (p.OpenTimeline(recordings) <= 0)
        return 1;
    bool ended = false;
    QObject::connect(&p, &CQorPlayer::TimelineEnded, [&] { ended = true; });
    // Per view: when its last picture came. At a join, the time from that
    // last picture of the one recording to the first of the next.
    QElapsedTimer clock;
    clock.start();
    const auto now = [&] { return double(clock.nsecsElapsed()) / 1e6; };
    double lastAt[2] = {now(), now()};
    long long seen[2] = {host.Painted(0), host.Painted(1)};
    const auto look = [&] {
        for (int v = 0; v < 2; ++v) {
            if (host.Painted(v) != seen[v]) {
                seen[v] = host.Painted(v);
                lastAt[v] = now();
            }
        }
    };
    int recording = p.CurrentRecording();
    p.Play();
    while (!ended && clock.elapsed() < 600000) {
        const double before[2] = {lastAt[0], lastAt[1]};
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (p.CurrentRecording() == recording || p.CurrentRecording() < 0) {
            look();
            continue;
        }
        recording = p.CurrentRecording();
        const long long shown[2] = {seen[0], seen[1]};
        if (!RunEventsUntil([&] { return host.Painted(0) > shown[0] && host.Painted(1) > shown[1]; }, 2000))
            return 1;
        double held[2];
        for (int v = 0; v < 2; ++v) {
            held[v] = now() - before[v];
            seen[v] = host.Painted(v);
            lastAt[v] = now();
        }
        std::printf("join%d %.1f %.1f\n", recording, held[0], held[1]);
    }
    return ended ? 0 : 1;
}

int Usage()
{
    std::fprintf(stderr, "usage: bench_PlayerBench --play player|engines FRONT REAR SECONDS RATE\n"
                         "       bench_PlayerBench --scrub player FRONT REAR STEP_MS COUNT\n"
                         "       bench_PlayerBench --open player|engines FRONT REAR\n"
                         "       bench_PlayerBench --stalls player FRONT REAR\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5)
        return Usage();
    const bool player = args[2] == QLatin1String("player");
    if (!player && args[2] != QLatin1String("engines"))
        return Usage();
    if (args[1] == QLatin1String("--play") && args.size() >= 7) {
        const int seconds = args[5].toInt();
        const float rate = args[6].toFloat();
        return player ? PlayPlayer(args[3], args[4], seconds, rate)
                      : PlayEngines(args[3], args[4], seconds, rate);
    }
    if (args[1] == QLatin1String("--scrub") && player && args.size() >= 7)
        return ScrubPlayer(args[3], args[4], args[5].toInt(), args[6].toInt());
    if (args[1] == QLatin1String("--joins") && player)
        return JoinsPlayer(args.mid(3));
    if (args[1] == QLatin1String("--stalls") && player)
        return StallsPlayer(args[3], args[4]);
    if (args[1] == QLatin1String("--open"))
        return player ? OpenPlayer(args[3], args[4]) : OpenEngines(args[3], args[4]);
    return Usage();
}
