// The player's timeline: recordings played one after the other as one
// position space, read from the frame codes both views show.

#include "PlayerTestSupport.h"

#include "drivingdata/CV900Parser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtEndian>

using namespace playback;
using mediatest::FrameAt;
using mediatest::ReadFrameCode;
using playertest::CHostWindow;
using playertest::CSamples;
using playertest::g_samples;
using playertest::Painted;
using playertest::SpinUntil;

namespace
{

constexpr int kFps = CSamples::kFps;
constexpr int kSeconds = 1;
const QRect kFirstRect(0, 0, 320, 180);
const QRect kSecondRect(330, 0, 320, 180);

// Three recordings along one drive, front and rear each.
QList<Recording> Three()
{
    const QStringList files = g_samples->Get("three", {"--layout", "separate", "--files", "3"}, kSeconds);
    QList<Recording> recordings;
    for (int i = 0; i + 1 < files.size(); i += 2)
        recordings.push_back({files[i], files[i + 1]});
    return recordings;
}

// One picture pair as the views showed it.
struct Shown {
    int front = -1;
    int rear = -1;
    bool rearIsRear = false;
};

class PlayerTimelineTest : public playertest::CSampleSuiteTest
{
protected:
    void SetUp() override
    {
        host.resize(660, 200);
        host.show();
        EXPECT_TRUE(player.Create(QRect(0, 0, 660, 180), &host, 0xEF50));
        host.Follow(&player);
        player.SetSeparateFiles(true);
        player.AddView("front", kFirstRect, true);
        player.AddView("rear", kSecondRect, true);
        EXPECT_EQ(player.Initialize(&parser), 1);
        player.show();
    }

    // Runs events until done(), noting every new picture pair the views got.
    bool Watch(const std::function<bool()> &done, int limitMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        qint64 frontKey = 0, rearKey = 0;
        while (!done()) {
            if (timer.elapsed() > limitMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            const QImage &front = player.View(0)->LastFrame();
            const QImage &rear = player.View(1)->LastFrame();
            if (front.isNull() || rear.isNull() ||
                (front.cacheKey() == frontKey && rear.cacheKey() == rearKey))
                continue;
            frontKey = front.cacheKey();
            rearKey = rear.cacheKey();
            const auto f = ReadFrameCode(front), r = ReadFrameCode(rear);
            shown.push_back({f.frame, r.frame, r.rear && !f.rear});
        }
        return true;
    }

    drivingdata::CV900Parser parser;
    CHostWindow host;
    CQorPlayer player;
    std::vector<Shown> shown;
};

TEST_F(PlayerTimelineTest, ThreeRecordingsPlayAcrossBothJoins)
{
    QSignalSpy changed(&player, &CQorPlayer::RecordingChanged);
    QSignalSpy ended(&player, &CQorPlayer::TimelineEnded);
    const int64_t duration = player.OpenTimeline(Three());
    EXPECT_NEAR(double(duration), 3000.0, 60.0);
    ASSERT_EQ(player.RecordingCount(), 3);
    const QList<int64_t> joins = player.JoinPositions();
    ASSERT_EQ(joins.size(), 2);
    EXPECT_NEAR(double(joins[0]), 1000.0, 30.0);
    EXPECT_NEAR(double(joins[1]), 2000.0, 30.0);
    int64_t offset = -1;
    EXPECT_EQ(player.RecordingAt(joins[0] + 10, &offset), 1);
    EXPECT_EQ(offset, 10);

    player.Play();
    ASSERT_TRUE(Watch([&] { return ended.count() > 0; }));
    ASSERT_EQ(changed.count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(changed[i][0].toInt(), i);
    EXPECT_EQ(player.GetState(), CQorPlayer::kStateStopped);

    // Three runs of pictures, each from its start to its end with no more
    // than a frame or two lost, front and rear side by side throughout.
    ASSERT_FALSE(shown.empty());
    int runs = 1;
    const int last = FrameAt(1000, kFps) - 1;
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "picture " << i << ": " << shown[i].front << "/" << shown[i].rear);
        EXPECT_TRUE(shown[i].rearIsRear);
        EXPECT_NEAR(shown[i].front, shown[i].rear, 1);
        if (i == 0)
            continue;
        const int step = shown[i].front - shown[i - 1].front;
        if (step < 0) {
            ++runs;
            EXPECT_GE(shown[i - 1].front, last - 2) << "a recording left before its end";
            EXPECT_LE(shown[i].front, 2) << "a recording joined after its start";
        } else {
            EXPECT_LE(step, 3) << "pictures lost inside a recording";
        }
    }
    EXPECT_EQ(runs, 3);
}

TEST_F(PlayerTimelineTest, SeeksAreInTimelineTime)
{
    QSignalSpy changed(&player, &CQorPlayer::RecordingChanged);
    ASSERT_GT(player.OpenTimeline(Three()), 0);
    const int64_t third = player.RecordingStartMs(2);
    for (const int64_t ms : {third + 500, int64_t(300), player.RecordingStartMs(1) + 800}) {
        SCOPED_TRACE(ms);
        player.SeekMs(int32_t(ms), true);
        int64_t offset = 0;
        const int index = player.RecordingAt(ms, &offset);
        EXPECT_EQ(player.CurrentRecording(), index);
        EXPECT_EQ(player.GetPositionMs(), ms);
        ASSERT_TRUE(SpinUntil([&] {
            return player.ScrubSettled() && Painted(player.View(0)).frame == FrameAt(offset, kFps) &&
                   Painted(player.View(1)).frame == FrameAt(offset, kFps);
        }));
        EXPECT_NEAR(double(player.GetPositionMs()), double(ms), 1.0);
    }
    ASSERT_EQ(changed.count(), 4); // the open, then each move to another recording
    EXPECT_EQ(changed[1][0].toInt(), 2);
    EXPECT_EQ(changed[2][0].toInt(), 0);
    EXPECT_EQ(changed[3][0].toInt(), 1);
}

// A recording that cannot be read is left out of the timeline's time.
TEST_F(PlayerTimelineTest, AnUnreadableRecordingIsSkipped)
{
    QList<Recording> recordings = Three();
    recordings[1].front += ".missing";
    QSignalSpy changed(&player, &CQorPlayer::RecordingChanged);
    QSignalSpy ended(&player, &CQorPlayer::TimelineEnded);
    EXPECT_NEAR(double(player.OpenTimeline(recordings)), 2000.0, 60.0);
    EXPECT_EQ(player.JoinPositions().size(), 1);
    player.SeekMs(800, false);
    player.Play();
    ASSERT_TRUE(Watch([&] { return ended.count() > 0; }));
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[1][0].toInt(), 2);

    // None opens: the first one's reason.
    for (Recording &r : recordings)
        r.front += ".missing";
    EXPECT_EQ(player.OpenTimeline(recordings), -1);
    EXPECT_FALSE(player.OpenError().isEmpty());
    EXPECT_EQ(player.CurrentRecording(), -1);
}

// Seeks that come faster than the pictures are found, while playing: each
// time the queue has drained, both views show one moment.
TEST_F(PlayerTimelineTest, FrontAndRearStayTogetherThroughRandomSeeksWhilePlaying)
{
    const QStringList pair = g_samples->Get("random seeks", {"--layout", "separate"}, 6);
    ASSERT_GT(player.OpenPair(pair.value(0), pair.value(1), nullptr), 0);
    player.Play();
    QRandomGenerator random(20270105);
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        player.SeekMs(int32_t(random.bounded(5000)), false);
        if (i % 5 != 4)
            continue; // a burst: most never start
        ASSERT_TRUE(SpinUntil([&] { return player.ScrubSettled(); }));
        shown.clear();
        ASSERT_TRUE(Watch([&] { return shown.size() >= 3; }));
        for (const Shown &s : shown)
            EXPECT_NEAR(s.front, s.rear, 1);
    }
    EXPECT_EQ(player.GetState(), CQorPlayer::kStatePlaying);
}

// The front file of a recording whose media data turns to noise after its
// first 3 % (its header and index whole): it opens and plays, and then its
// decoder gives no more pictures.
QString DamagedPartWay(const QString &good)
{
    QFile in(good);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = in.readAll();
    qsizetype at = 0;
    while (at + 8 <= bytes.size()) {
        const quint32 size = qFromBigEndian<quint32>(bytes.constData() + at);
        if (bytes.mid(at + 4, 4) == "mdat") {
            QRandomGenerator random(20261221);
            const qsizetype begin = at + 8, end = std::min<qsizetype>(at + size, bytes.size());
            for (qsizetype i = begin + (end - begin) * 3 / 100; i < end; ++i)
                bytes[i] = char(random.generate());
            break;
        }
        if (size < 8)
            return {};
        at += size;
    }
    const QString path = QFileInfo(good).dir().filePath("damaged-" + QFileInfo(good).fileName());
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return {};
    return path;
}

// The front picture of the first recording stops a little way in: the rear
// and the clock go on, the front view says from when, and the timeline goes
// on to the next recording, whose pictures clear the notice.
TEST_F(PlayerTimelineTest, APictureDamagedPartWayIsToldWhileTheRestPlaysOn)
{
    const QStringList files =
        g_samples->Get("damaged", {"--layout", "separate", "--files", "2", "--size", "640x360"}, 3);
    ASSERT_EQ(files.size(), 4);
    const QString damaged = DamagedPartWay(files[0]);
    ASSERT_FALSE(damaged.isEmpty());
    QSignalSpy damage(&player, &CQorPlayer::StreamDamaged);
    QSignalSpy changed(&player, &CQorPlayer::RecordingChanged);
    ASSERT_GT(player.OpenTimeline({{damaged, files[1]}, {files[2], files[3]}}), 0);
    player.Play();
    ASSERT_TRUE(Watch([&] { return damage.count() > 0; }, 5000));
    EXPECT_EQ(damage[0][0].toInt(), 0);
    EXPECT_LT(damage[0][1].toLongLong(), 1000);
    EXPECT_TRUE(player.View(0)->Notice().startsWith("Front picture damaged from 00:00."))
        << player.View(0)->Notice().toStdString();
    EXPECT_TRUE(player.View(1)->Notice().isEmpty());
    // The rear goes on with the clock.
    const int64_t at = player.GetPositionMs();
    const int rear = ReadFrameCode(player.View(1)->LastFrame()).frame;
    ASSERT_TRUE(Watch([&] { return player.GetPositionMs() > at + 300; }));
    EXPECT_GT(ReadFrameCode(player.View(1)->LastFrame()).frame, rear + 5);
    EXPECT_EQ(player.CurrentRecording(), 0);
    // On to the next recording, which plays whole.
    ASSERT_TRUE(Watch([&] { return changed.count() == 2; }, 6000));
    ASSERT_TRUE(Watch([&] { return player.GetPositionMs() > player.RecordingStartMs(1) + 300; }));
    EXPECT_TRUE(player.View(0)->Notice().isEmpty());
    EXPECT_GT(ReadFrameCode(player.View(0)->LastFrame()).frame, 3);
    EXPECT_EQ(damage.count(), 1);
}

} // namespace
