#pragma once

// Shared by the player tests: a host window that records the player's
// messages and moves the driving-data views the way the main window does,
// sample recordings written on first use, and a reader of the frame a view
// paints (the frame code along the bottom edge of every sample picture).

#include "../playback/MediaTestSupport.h"

#include "drivingdata/map/CMapCtrl.h"
#include "drivingdata/views/CGSensorGraph.h"
#include "drivingdata/views/CSpeedCtrl.h"
#include "playback/player/CQorPlayer.h"
#include "playback/player/CQorViewer.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

namespace playertest
{

// What the player reported, in the order of its signals.
enum Report : int {
    kStopped = 1, // StateChanged(kStateStopped)
    kPlaying,     // StateChanged(kStatePlaying)
    kPaused,      // StateChanged(kStatePaused); first: the position then
    kPosition,    // PositionChanged; second: the position
};

// One report of the player, with the time it arrived.
struct Message {
    int message = 0;
    std::int64_t first = 0;
    std::int64_t second = 0;
    qint64 atMs = 0; // since the host was made
};

// The player's parent: records the player's reports (Follow); on a position
// it hands the position to the map, the graph and the gauge, as the main
// window does.
class CHostWindow : public QWidget
{
public:
    CHostWindow() { clock.start(); }

    // Records the reports of player from now on (directly connected, so a
    // handler runs inside the player's calls, as the main window's do).
    void Follow(playback::CQorPlayer *player)
    {
        QObject::connect(player, &playback::CQorPlayer::StateChanged, this, [this, player](int state) {
            const int kind = state == playback::CQorPlayer::kStateStopped   ? kStopped
                             : state == playback::CQorPlayer::kStatePlaying ? kPlaying
                                                                            : kPaused;
            Record({kind, kind == kPaused ? player->GetPositionMs() : 0, 0, 0});
        });
        QObject::connect(player, &playback::CQorPlayer::PositionChanged, this, [this](qint64 ms) {
            const auto t = uint32_t(ms);
            if (graph && graph->GetCount() > 0)
                graph->SetPosition(t);
            if (gauge && gauge->GetCount() > 0)
                gauge->ShowSpeedAt(int32_t(t));
            if (map && !map->Samples().isEmpty())
                map->ShowPosition(int32_t(t));
            Record({kPosition, 0, ms, 0});
        });
    }

    // Message numbers in arrival order, from index `from` on.
    std::vector<int> Numbers(size_t from = 0) const
    {
        std::vector<int> numbers;
        for (size_t i = from; i < messages.size(); ++i)
            numbers.push_back(messages[i].message);
        return numbers;
    }
    int Count(int message) const
    {
        int n = 0;
        for (const Message &m : messages)
            n += m.message == message ? 1 : 0;
        return n;
    }
    const Message *Last(int message) const
    {
        for (auto it = messages.rbegin(); it != messages.rend(); ++it)
            if (it->message == message)
                return &*it;
        return nullptr;
    }

    std::vector<Message> messages;
    QElapsedTimer clock;
    drivingdata::CGSensorGraph *graph = nullptr;
    drivingdata::CSpeedCtrl *gauge = nullptr;
    drivingdata::CMapCtrl *map = nullptr;
    std::function<void(const Message &)> onMessage;

private:
    void Record(Message m)
    {
        m.atMs = clock.elapsed();
        messages.push_back(m);
        if (onMessage)
            onMessage(m);
    }
};

// Sample recordings, written once per test program (ctest runs each test in
// a process of its own, so only what a test asks for is made).
class CSamples
{
public:
    static constexpr int kFps = 30;

    // Files of a recording made with make-sample and these options besides
    // the common ones (320x180, kFps, `seconds` long); front first.
    QStringList Get(const QString &name, const QStringList &options, int seconds = 3)
    {
        auto it = m_made.find(name);
        if (it != m_made.end())
            return it->second;
        const QStringList common{"--seconds", QString::number(seconds), "--size", "320x180",
                                 "--fps",     QString::number(kFps)};
        const QStringList files = mediatest::MakeSample(m_dir.path(), name, common + options);
        m_made[name] = files;
        return files;
    }
    QString Dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    std::map<QString, QStringList> m_made;
};

// The sample recordings of the running suite (see CSampleSuiteTest).
inline CSamples *g_samples = nullptr;

// A suite whose tests share one set of sample recordings, made when the suite
// starts and removed when it ends.
class CSampleSuiteTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { g_samples = new CSamples; }
    static void TearDownTestSuite()
    {
        delete g_samples;
        g_samples = nullptr;
    }
};

// The frame a view paints now, read from what it draws.
inline mediatest::FrameCode Painted(playback::CQorViewer *view)
{
    return mediatest::ReadFrameCode(view->grab().toImage());
}

// Lets queued frame deliveries and timer ticks run until done() or timeoutMs.
inline bool SpinUntil(const std::function<bool()> &done, int timeoutMs = 3000)
{
    return QTest::qWaitFor(done, timeoutMs);
}

} // namespace playertest
