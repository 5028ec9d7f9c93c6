// The player on real sample recordings in a small host window: what each
// view paints (read from the frame code of the pictures), the messages and
// their order, and front and rear kept on one clock in separate mode.

#include "PlayerTestSupport.h"

#include "drivingdata/CV900Parser.h"
#include "playback/CMediaEngine.h"
#include "playback/CMediaGraph.h"

#include <QWheelEvent>

#include <cstdlib>

using namespace playback;
using mediatest::FrameAt;
using playertest::CHostWindow;
using playertest::CSamples;
using playertest::g_samples;
using playertest::Painted;
using playertest::SpinUntil;

namespace
{

constexpr int kFps = CSamples::kFps;
constexpr int kFrameMs = 1000 / kFps;
constexpr int kSeconds = 3;
const QRect kFirstRect(0, 0, 320, 180);
const QRect kSecondRect(330, 0, 320, 180);

QStringList Separate()
{
    return g_samples->Get("separate", {"--layout", "separate"}, kSeconds);
}
QString Dual()
{
    return g_samples->Get("dual", {"--layout", "dual"}, kSeconds).value(0);
}

class PlayerPlaybackTest : public playertest::CSampleSuiteTest
{
protected:
    void SetUp() override
    {
        host.resize(660, 200);
        host.show();
    }

    // A player in the host with `views` views (at the first and the second
    // rectangle), initialised without driving-data views.
    CQorPlayer &MakePlayer(bool separate, int views)
    {
        player = std::make_unique<CQorPlayer>();
        EXPECT_TRUE(player->Create(QRect(0, 0, 660, 180), &host, 0xEF50));
        host.Follow(player.get());
        player->SetSeparateFiles(separate);
        if (views > 0)
            player->AddView("front", kFirstRect, true);
        if (views > 1)
            player->AddView("rear", kSecondRect, true);
        EXPECT_EQ(player->Initialize(&parser), 1);
        player->show();
        return *player;
    }

    CQorPlayer &OpenSeparate(const QStringList &files = Separate(), int seconds = kSeconds)
    {
        CQorPlayer &p = MakePlayer(true, 2);
        EXPECT_NEAR(double(p.OpenPair(files.value(0), files.value(1), nullptr)), seconds * 1000.0, 50);
        return p;
    }

    // Frame codes of both views once their pictures stopped changing.
    std::pair<mediatest::FrameCode, mediatest::FrameCode> Shown()
    {
        EXPECT_TRUE(SpinUntil([&] { return player->ScrubSettled(); }));
        QTest::qWait(60);
        return {Painted(player->View(0)), Painted(player->View(1))};
    }

    // Front and rear show the same picture of their own camera.
    void ExpectSameFrame(const char *what)
    {
        SCOPED_TRACE(what);
        const auto [front, rear] = Shown();
        EXPECT_FALSE(front.rear);
        EXPECT_TRUE(rear.rear);
        EXPECT_EQ(front.frame, rear.frame);
        EXPECT_NEAR(front.frame, FrameAt(player->GetPositionMs(), kFps), 1);
    }

    // While playing: the position moves at the player's rate, and the two
    // pictures on screen are within one frame of each other.
    void ExpectOneClock(const char *what)
    {
        SCOPED_TRACE(what);
        // A change prerolls the pipeline again; on a busy machine that can
        // take longer than a fixed pause. Measure once it moves again.
        const int64_t moved = player->GetPositionMs();
        EXPECT_TRUE(QTest::qWaitFor([&] { return player->GetPositionMs() != moved; }, 5000));
        QTest::qWait(100);
        const int64_t start = player->GetPositionMs();
        QElapsedTimer wall;
        wall.start();
        QTest::qWait(400);
        const double rate = double(player->Rate());
        EXPECT_NEAR(double(player->GetPositionMs() - start) / double(wall.elapsed()), rate, 0.2 * rate);
        // The rear is read on both sides of the front, so the time that passes
        // between two reads on a busy machine is not taken for a gap.
        const int rearBefore = Painted(player->View(1)).frame;
        const int front = Painted(player->View(0)).frame;
        const int rearAfter = Painted(player->View(1)).frame;
        EXPECT_GE(front, rearBefore - 1);
        EXPECT_LE(front, rearAfter + 1);
        EXPECT_EQ(player->Engine()->GetState(), CMediaGraph::kRunning);
    }

    drivingdata::CV900Parser parser;
    CHostWindow host;
    std::unique_ptr<CQorPlayer> player;
};

TEST_F(PlayerPlaybackTest, SeparatePairOpensIntoBothViews)
{
    CQorPlayer &p = OpenSeparate();
    EXPECT_EQ(p.GetStreamCount(), 2);
    EXPECT_EQ(p.GetState(), CQorPlayer::kStateNotPlayed);
    EXPECT_TRUE(host.messages.empty());
    const auto [front, rear] = Shown();
    EXPECT_FALSE(front.rear);
    EXPECT_EQ(front.frame, 0);
    EXPECT_TRUE(rear.rear);
    EXPECT_EQ(rear.frame, 0);
}

TEST_F(PlayerPlaybackTest, PositionMessagesEveryTickWhilePlaying)
{
    CQorPlayer &p = OpenSeparate();
    p.Play();
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages.front().message, playertest::kPlaying);
    EXPECT_EQ(p.GetState(), CQorPlayer::kStatePlaying);
    QTest::qWait(1050);
    std::vector<playertest::Message> ticks;
    for (const auto &m : host.messages)
        if (m.message == playertest::kPosition)
            ticks.push_back(m);
    ASSERT_GE(ticks.size(), 7u);
    EXPECT_LE(ticks.size(), 11u);
    for (size_t i = 1; i < ticks.size(); ++i) {
        EXPECT_EQ(ticks[i].first, 0);
        EXPECT_GT(ticks[i].second, ticks[i - 1].second);
        EXPECT_NEAR(double(ticks[i].atMs - ticks[i - 1].atMs), 100.0, 60.0);
    }
    ExpectOneClock("playing");
}

TEST_F(PlayerPlaybackTest, PauseShowsOneFrameOnBothAndReportsThePosition)
{
    CQorPlayer &p = OpenSeparate();
    p.Play();
    QTest::qWait(700);
    const size_t before = host.messages.size();
    p.Pause();
    ASSERT_EQ(host.messages.size(), before + 1);
    const playertest::Message &paused = host.messages.back();
    EXPECT_EQ(paused.message, playertest::kPaused);
    EXPECT_EQ(paused.first, p.GetPositionMs());
    EXPECT_GT(paused.first, 400);
    EXPECT_EQ(paused.second, 0);
    EXPECT_EQ(p.GetState(), CQorPlayer::kStatePaused);
    ExpectSameFrame("paused");
    // The timer stopped with the pause.
    const size_t afterPause = host.messages.size();
    QTest::qWait(250);
    EXPECT_EQ(host.messages.size(), afterPause);
    // A second pause does nothing.
    p.Pause();
    EXPECT_EQ(host.messages.size(), afterPause);
}

TEST_F(PlayerPlaybackTest, SeeksAndStepsMoveBothViewsTogether)
{
    CQorPlayer &p = OpenSeparate();
    p.Play();
    QTest::qWait(200);
    p.Pause();

    struct Case {
        const char *name;
        std::function<void()> act;
        int64_t expectedMs;
    } const cases[] = {
        {"seek 1500", [&] { p.SeekMs(1500, true); }, 1500},
        {"step forward 1", [&] { p.StepForward(1); }, 2500},
        {"step back 2", [&] { p.StepBack(2); }, 500},
        {"step back beyond the start", [&] { p.StepBack(10); }, 0},
        {"seek 2222", [&] { p.SeekMs(2222, true); }, 2222},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = host.messages.size();
        c.act();
        ASSERT_EQ(host.messages.size(), before + 1);
        EXPECT_EQ(host.messages.back().message, playertest::kPosition);
        EXPECT_NEAR(double(host.messages.back().second), double(c.expectedMs), 1.0);
        EXPECT_NEAR(double(p.GetPositionMs()), double(c.expectedMs), 1.0);
        ExpectSameFrame(c.name);
        EXPECT_EQ(p.GetState(), CQorPlayer::kStatePaused);
    }
    // A seek without notification sends nothing.
    const size_t before = host.messages.size();
    p.SeekMs(100, false);
    EXPECT_EQ(host.messages.size(), before);
    ExpectSameFrame("quiet seek");
}

TEST_F(PlayerPlaybackTest, OneClockAfterEveryChangeWhilePlaying)
{
    CQorPlayer &p = OpenSeparate(g_samples->Get("separate-long", {"--layout", "separate"}, 12), 12);
    p.Play();
    ExpectOneClock("play");
    p.SeekMs(1000, true);
    ExpectOneClock("seek");
    p.StepForward(1);
    ExpectOneClock("step forward");
    p.StepBack(1);
    ExpectOneClock("step back");
    p.SetRate(1.5f);
    ExpectOneClock("rate 1.5");
    p.SetRate(0.5f);
    ExpectOneClock("rate 0.5");
    // A pause and a seek right after a rate change.
    p.SetRate(2.0f);
    p.Pause();
    p.SeekMs(200, false);
    p.Play();
    ExpectOneClock("seek after a rate change");
    p.Pause();
    ExpectSameFrame("paused after the changes");
    p.Play();
    ExpectOneClock("resumed");
}

// A rear file shorter than the front ends first; the front plays on without
// being paused to be put together with it again and again.
TEST_F(PlayerPlaybackTest, TheFrontPlaysOnWhenTheRearEndsFirst)
{
    const QStringList shorter = g_samples->Get("separate-short", {"--layout", "separate"}, 2);
    CQorPlayer &p = OpenSeparate({Separate().value(0), shorter.value(1)});
    EXPECT_EQ(p.GetStreamCount(), 2);
    p.SeekMs(1600, false);
    p.Play();
    QTest::qWait(200);
    const int64_t start = p.GetPositionMs();
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(900);
    // The rear shows its last picture.
    EXPECT_NEAR(Painted(p.View(1)).frame, 2 * kFps - 1, 1);
    EXPECT_NEAR(double(p.GetPositionMs() - start), double(wall.elapsed()), 120.0);
    EXPECT_EQ(p.GetState(), CQorPlayer::kStatePlaying);
}

TEST_F(PlayerPlaybackTest, StepsOnlyWhilePlayingOrPaused)
{
    CQorPlayer &p = OpenSeparate();
    p.StepForward(1);
    p.StepBack(1);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(p.GetPositionMs(), 0);
}

TEST_F(PlayerPlaybackTest, StepForwardCloseToTheEndLandsJustBeforeIt)
{
    for (bool separate : {true, false}) {
        SCOPED_TRACE(separate);
        CQorPlayer &p = MakePlayer(separate, 2);
        const QStringList files = Separate();
        const int64_t duration = p.OpenPair(files.value(0), files.value(1), nullptr);
        ASSERT_GT(duration, 0);
        p.Play();
        p.Pause();
        p.SeekMs(int32_t(duration - 5), false);
        p.StepForward(10);
        EXPECT_EQ(p.GetPositionMs(), duration - 1);
        EXPECT_EQ(host.messages.back().message, playertest::kPosition);
        EXPECT_EQ(host.messages.back().second, duration - 1);
        // With 10 ms left the step is taken, and ends at the end.
        p.SeekMs(int32_t(duration - 10), false);
        p.StepForward(10);
        EXPECT_EQ(p.GetPositionMs(), duration);
    }
}

// The wheel zooms the paused front picture from the recording's own frame,
// made again at once; the snapshot then holds the zoomed part, as the view
// shows it, not the whole picture.
TEST_F(PlayerPlaybackTest, AZoomedViewShowsAndSnapshotsItsPart)
{
    CQorPlayer &p = OpenSeparate();
    p.Play();
    QTest::qWait(200);
    p.Pause();
    p.SeekMs(1500, false);
    Shown();
    CQorViewer *front = p.View(0);
    const QImage whole = p.Snapshot(0).copy(kFirstRect);
    const QImage unzoomed = front->LastFrame();
    const QPointF centre(kFirstRect.width() / 2.0, kFirstRect.height() / 2.0);
    QWheelEvent wheel(centre, front->mapToGlobal(centre), QPoint(), QPoint(0, 3 * 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(front, &wheel);
    ASSERT_TRUE(front->IsZoomed());
    ASSERT_TRUE(SpinUntil([&] { return front->LastFrame().cacheKey() != unzoomed.cacheKey(); }));
    EXPECT_EQ(front->LastFrame().size(), kFirstRect.size());

    // Mean difference per channel of two pictures of one size.
    const auto difference = [](const QImage &a, const QImage &b) {
        const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
        double sum = 0;
        for (int row = 0; row < x.height(); ++row)
            for (int column = 0; column < x.width(); ++column) {
                const QRgb u = x.pixel(column, row), v = y.pixel(column, row);
                sum += std::abs(qRed(u) - qRed(v)) + std::abs(qGreen(u) - qGreen(v)) +
                       std::abs(qBlue(u) - qBlue(v));
            }
        return sum / (3.0 * x.width() * x.height());
    };
    const QImage zoomed = p.Snapshot(0).copy(kFirstRect);
    EXPECT_LT(difference(zoomed, front->LastFrame()), 8.0) << "the snapshot is what the view shows";
    EXPECT_GT(difference(zoomed, whole), 20.0) << "not the whole picture";
    front->ResetZoom();
    ASSERT_TRUE(SpinUntil([&] { return difference(front->LastFrame(), unzoomed) < 2.0; }));
}

// In separate mode a file that holds both pictures, with no rear file beside
// it, shows its second stream in the rear view; the next separate pair
// plays as before.
TEST_F(PlayerPlaybackTest, ATwoStreamFileFillsBothViewsOfASeparatePlayer)
{
    CQorPlayer &p = MakePlayer(true, 2);
    const QString missingRear = g_samples->Dir() + "/no-such-rear.MP4";
    ASSERT_GT(p.OpenPair(Dual(), missingRear, nullptr), 0);
    EXPECT_EQ(p.GetStreamCount(), 2);
    p.Play();
    QTest::qWait(300);
    p.Pause();
    p.SeekMs(1500, false);
    ExpectSameFrame("both streams of one file");
    const QImage both = p.Snapshot(-1);
    EXPECT_TRUE(mediatest::ReadFrameCode(both.copy(kSecondRect)).rear);

    const QStringList files = Separate();
    ASSERT_GT(p.OpenPair(files.value(0), files.value(1), nullptr), 0);
    p.Play();
    QTest::qWait(200);
    p.Pause();
    p.SeekMs(1000, false);
    ExpectSameFrame("a separate pair after it");
}

// An H.265 recording plays as an H.264 one does: the decoder is the one the
// stream's codec needs.
TEST_F(PlayerPlaybackTest, AnH265PairPlays)
{
    const QStringList files = g_samples->Get("h265", {"--layout", "separate", "--codec", "h265"}, kSeconds);
    ASSERT_EQ(files.size(), 2);
    CQorPlayer &p = OpenSeparate(files);
    EXPECT_EQ(p.GetStreamCount(), 2);
    p.Play();
    QTest::qWait(300);
    p.Pause();
    p.SeekMs(1500, false);
    ExpectSameFrame("paused at 1.5 s");
}

// A step past the end shows the last picture, with the position at the
// duration; a step back from there shows the picture of that moment.
TEST_F(PlayerPlaybackTest, AStepPastTheEndShowsTheLastPicture)
{
    CQorPlayer &p = OpenSeparate();
    const int64_t duration = p.GetDurationMs();
    const int lastFrame = kSeconds * kFps - 1;
    p.Play();
    QTest::qWait(100);
    p.Pause();
    p.SeekMs(int32_t(duration - 1500), false);
    p.StepForward(10);
    EXPECT_EQ(p.GetPositionMs(), duration);
    EXPECT_EQ(host.messages.back().second, duration);
    auto [front, rear] = Shown();
    EXPECT_EQ(front.frame, lastFrame);
    EXPECT_EQ(rear.frame, lastFrame);
    p.StepBack(1);
    EXPECT_NEAR(double(p.GetPositionMs()), double(duration - 1000), 1.0);
    ExpectSameFrame("a second back from the end");
}

// The tick that finds the end stops (stopped message), then still reports
// the position it read.
TEST_F(PlayerPlaybackTest, TheEndStopsWithTheMessagesInOrder)
{
    CQorPlayer &p = OpenSeparate();
    const int64_t duration = p.GetDurationMs();
    p.SeekMs(int32_t(duration - 300), false);
    p.Play();
    ASSERT_TRUE(SpinUntil([&] { return host.Count(playertest::kStopped) > 0; }, 3000));
    QTest::qWait(250);
    const std::vector<int> numbers = host.Numbers();
    ASSERT_GE(numbers.size(), 3u);
    EXPECT_EQ(numbers.front(), playertest::kPlaying);
    EXPECT_EQ(numbers[numbers.size() - 2], playertest::kStopped);
    EXPECT_EQ(numbers.back(), playertest::kPosition);
    EXPECT_EQ(host.messages.back().second, duration);
    for (size_t i = 1; i + 2 < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], playertest::kPosition);
    EXPECT_EQ(p.GetState(), CQorPlayer::kStateStopped);
    // The recording is closed; the views keep their last pictures.
    EXPECT_EQ(p.Engine()->GetState(), -1);
    EXPECT_FALSE(p.View(0)->LastFrame().isNull());
}

// The stopped message of the end may open and play the next recording from
// inside the tick; the tick then still sends its position.
TEST_F(PlayerPlaybackTest, TheStoppedHandlerMayOpenTheNextRecording)
{
    CQorPlayer &p = OpenSeparate();
    const QStringList files = Separate();
    bool reopened = false;
    host.onMessage = [&](const playertest::Message &m) {
        if (m.message == playertest::kStopped && !reopened) {
            reopened = true;
            ASSERT_GT(p.OpenPair(files.value(0), files.value(1), nullptr), 0);
            p.Play();
        }
    };
    p.SeekMs(int32_t(p.GetDurationMs() - 200), false);
    p.Play();
    ASSERT_TRUE(SpinUntil([&] { return reopened; }, 3000));
    QTest::qWait(350);
    EXPECT_EQ(p.GetState(), CQorPlayer::kStatePlaying);
    EXPECT_LT(p.GetPositionMs(), 1000);
    EXPECT_GT(p.GetPositionMs(), 100);
    host.onMessage = nullptr;
}

TEST_F(PlayerPlaybackTest, StopClosesAndReports)
{
    CQorPlayer &p = OpenSeparate();
    p.Play();
    QTest::qWait(200);
    p.Stop();
    EXPECT_EQ(host.messages.back().message, playertest::kStopped);
    EXPECT_EQ(p.GetState(), CQorPlayer::kStateStopped);
    EXPECT_EQ(p.Engine()->GetState(), -1);
    const size_t after = host.messages.size();
    QTest::qWait(250);
    EXPECT_EQ(host.messages.size(), after); // no more ticks
    // Pause while stopped does nothing and sends nothing.
    p.Pause();
    EXPECT_EQ(host.messages.size(), after);
    // Playing again needs an open; Play itself still reports.
    p.Play();
    EXPECT_EQ(host.messages.back().message, playertest::kPlaying);
    EXPECT_EQ(p.GetPositionMs(), 0);
}

TEST_F(PlayerPlaybackTest, SwapExchangesTheRectanglesAndTheSnapshotFollows)
{
    CQorPlayer &p = OpenSeparate();
    p.Play();
    QTest::qWait(300);
    p.Pause();
    p.SeekMs(1000, false);
    QTest::qWait(60);

    QImage before = p.Snapshot(-1);
    ASSERT_EQ(before.size(), p.size());
    EXPECT_EQ(mediatest::ReadFrameCode(before.copy(kFirstRect)).rear, false);
    EXPECT_EQ(mediatest::ReadFrameCode(before.copy(kFirstRect)).frame, FrameAt(1000, kFps));
    EXPECT_EQ(mediatest::ReadFrameCode(before.copy(kSecondRect)).rear, true);
    EXPECT_EQ(mediatest::ReadFrameCode(before.copy(kSecondRect)).frame, FrameAt(1000, kFps));

    p.SwapViews();
    EXPECT_TRUE(p.IsSwapped());
    QRect r;
    ASSERT_TRUE(p.GetViewRect(0, r));
    EXPECT_EQ(r, kSecondRect);
    ASSERT_TRUE(p.GetViewRect(1, r));
    EXPECT_EQ(r, kFirstRect);
    EXPECT_EQ(p.View(0)->geometry(), kSecondRect);
    EXPECT_EQ(p.View(1)->geometry(), kFirstRect);
    EXPECT_TRUE(p.IsViewVisible(0));
    EXPECT_TRUE(p.IsViewVisible(1));

    const QImage after = p.Snapshot(-1);
    EXPECT_TRUE(mediatest::ReadFrameCode(after.copy(kFirstRect)).rear);
    EXPECT_FALSE(mediatest::ReadFrameCode(after.copy(kSecondRect)).rear);
    // What the host shows agrees: the rear picture now sits on the left.
    const QImage screen = host.grab().toImage();
    EXPECT_TRUE(mediatest::ReadFrameCode(screen.copy(kFirstRect)).rear);

    // One stream only, into a given picture whose other areas stay.
    QImage canvas(p.size(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    const QImage firstOnly = p.Snapshot(0, canvas);
    EXPECT_FALSE(mediatest::ReadFrameCode(firstOnly.copy(kSecondRect)).rear);
    EXPECT_EQ(firstOnly.pixel(kFirstRect.center()), qRgb(255, 255, 255));
    EXPECT_EQ(firstOnly.pixel(325, 90), qRgb(255, 255, 255));

    p.SwapViews();
    EXPECT_FALSE(p.IsSwapped());
    EXPECT_EQ(p.View(0)->geometry(), kFirstRect);
}

// Pictures are made at the size of the view that shows them, made again when
// a paused view changes size, and grabbed at the recording's own size.
TEST_F(PlayerPlaybackTest, PicturesComeAtTheViewSizeAndGrabsAtTheRecordingSize)
{
    player = std::make_unique<CQorPlayer>();
    ASSERT_TRUE(player->Create(QRect(0, 0, 660, 180), &host, 0xEF50));
    host.Follow(player.get());
    player->SetSeparateFiles(true);
    player->AddView("front", QRect(0, 0, 160, 90), true);
    // Odd sizes, rows not whole groups of 16 pixels: the converter works in
    // those and must neither write past the picture nor leave its last row
    // and column unmade.
    player->AddView("rear", QRect(330, 0, 241, 121), true);
    ASSERT_EQ(player->Initialize(&parser), 1);
    player->show();
    const QStringList files = Separate();
    ASSERT_GT(player->OpenPair(files.value(0), files.value(1), nullptr), 0);
    player->Play();
    QTest::qWait(300);
    player->Pause();
    player->SeekMs(1000, false);
    ASSERT_TRUE(SpinUntil([&] { return player->View(1)->LastFrame().size() == QSize(241, 121); }));
    EXPECT_EQ(player->View(0)->LastFrame().size(), QSize(160, 90));
    EXPECT_TRUE(Painted(player->View(1)).rear);
    ASSERT_TRUE(SpinUntil([&] { return Painted(player->View(1)).frame == FrameAt(1000, kFps); }));
    QImage fullRear;
    ASSERT_EQ(player->Engine()->GrabFrame(1, fullRear), 1);
    const QImage expected = fullRear.scaled(241, 121, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage shown = player->View(1)->LastFrame();
    for (const QPoint at :
         {QPoint(240, 0), QPoint(240, 60), QPoint(0, 120), QPoint(120, 120), QPoint(240, 120)}) {
        SCOPED_TRACE(testing::Message() << at.x() << "," << at.y());
        const QColor want = expected.pixelColor(at), got = shown.pixelColor(at);
        EXPECT_LE(std::abs(want.red() - got.red()) + std::abs(want.green() - got.green()) +
                      std::abs(want.blue() - got.blue()),
                  90);
    }

    QImage full;
    ASSERT_EQ(player->Engine()->GrabFrame(0, full), 1);
    EXPECT_EQ(full.size(), QSize(320, 180));
    EXPECT_EQ(mediatest::ReadFrameCode(full).frame, FrameAt(1000, kFps));

    // Paused, the view grows: its picture is made again at the new size.
    player->AddView("front", QRect(0, 0, 320, 180), true);
    player->Repaint();
    ASSERT_TRUE(SpinUntil([&] { return player->View(0)->LastFrame().size() == QSize(320, 180); }));
    EXPECT_EQ(Painted(player->View(0)).frame, FrameAt(1000, kFps));
}

// Following a dragged slider: both pictures move together without waiting,
// sending nothing; requests made while one is under way wait, the latest
// replacing the others, and the position reads as the latest; the seek at
// the release lands both on the exact moment.
TEST_F(PlayerPlaybackTest, ScrubbingMovesBothTogetherAndTheReleaseIsExact)
{
    CQorPlayer &p = OpenSeparate();
    p.Play();
    QTest::qWait(200);
    p.Pause();
    // Far ahead, a little ahead (decoded on from the picture), back.
    for (const int32_t ms : {1500, 1700, 1933, 2300, 700}) {
        SCOPED_TRACE(ms);
        const size_t before = host.messages.size();
        ASSERT_TRUE(p.ScrubMs(ms - 400));
        ASSERT_TRUE(p.ScrubMs(ms - 200));
        ASSERT_TRUE(p.ScrubMs(ms));
        EXPECT_EQ(p.GetPositionMs(), ms);
        ASSERT_TRUE(SpinUntil([&] { return p.ScrubSettled(); }));
        ASSERT_TRUE(SpinUntil([&] {
            return Painted(player->View(0)).frame == FrameAt(ms, kFps) &&
                   Painted(player->View(1)).frame == FrameAt(ms, kFps);
        }));
        EXPECT_EQ(host.messages.size(), before);
        const auto [front, rear] = Shown();
        EXPECT_FALSE(front.rear);
        EXPECT_TRUE(rear.rear);
        EXPECT_EQ(front.frame, rear.frame);
        EXPECT_EQ(front.frame, FrameAt(ms, kFps));
        EXPECT_EQ(p.GetState(), CQorPlayer::kStatePaused);
    }
    p.SeekMs(1234, true);
    ExpectSameFrame("released");
    EXPECT_NEAR(double(p.GetPositionMs()), 1234.0, 1.0);

    // Let go while a step is under way: the seek ends the step, and the
    // next drag is served.
    ASSERT_TRUE(p.ScrubMs(1534));
    p.SeekMs(1000, true);
    ExpectSameFrame("released during a step");
    ASSERT_TRUE(SpinUntil([&] { return p.ScrubSettled(); }))
        << "a step ended by a seek still counts as under way";
    ASSERT_TRUE(p.ScrubMs(1300));
    ASSERT_TRUE(
        SpinUntil([&] { return p.ScrubSettled() && Painted(player->View(0)).frame == FrameAt(1300, kFps); }));
}

// Decoding on from a paused picture goes past what the queues of the
// sound and the data track hold (the demuxer waits on them, paused, once
// they are full), and the seek at the release brings every stream back:
// playing goes on from there.
TEST_F(PlayerPlaybackTest, ScrubbingOnGoesPastFullQueuesAndPlaysOnAfter)
{
    CQorPlayer &p = MakePlayer(true, 2);
    const QStringList files = g_samples->Get("separate long", {"--layout", "separate"}, 8);
    ASSERT_GT(p.OpenPair(files.value(0), files.value(1), nullptr), 0);
    p.Play();
    QTest::qWait(100);
    p.Pause();
    p.SeekMs(300, false);
    QTest::qWait(300);
    for (int32_t ms = 700; ms <= 6700; ms += 400) {
        SCOPED_TRACE(ms);
        ASSERT_TRUE(SpinUntil([&] { return p.ScrubSettled(); }));
        ASSERT_TRUE(p.ScrubMs(ms));
        ASSERT_TRUE(SpinUntil([&] {
            return p.ScrubSettled() && Painted(player->View(0)).frame == FrameAt(ms, kFps) &&
                   Painted(player->View(1)).frame == FrameAt(ms, kFps);
        }));
    }
    p.SeekMs(2000, true);
    ExpectSameFrame("released");
    p.Play();
    QTest::qWait(500);
    EXPECT_GT(p.GetPositionMs(), 2300);
    ExpectOneClock("playing after the scrub");
    p.Pause();
}

TEST_F(PlayerPlaybackTest, RearThatDoesNotOpenLeavesTheFrontAlone)
{
    CQorPlayer &p = MakePlayer(true, 2);
    const QStringList files = Separate();
    // After a pair with a rear file, so that none of its rear is left over.
    ASSERT_GT(p.OpenPair(files.value(0), files.value(1), nullptr), 0);
    for (const QString &rear : {QString(), QString(""), files.value(0) + ".missing"}) {
        SCOPED_TRACE(rear.toStdString());
        EXPECT_GT(p.OpenPair(files.value(0), rear, nullptr), 0);
        EXPECT_EQ(p.GetStreamCount(), 1);
        EXPECT_FALSE(p.Engine()->HasRearFile());
    }
    p.Play();
    QTest::qWait(300);
    p.Pause();
    EXPECT_GT(p.GetPositionMs(), 100);
    EXPECT_TRUE(p.View(1)->LastFrame().isNull());
    EXPECT_TRUE(p.IsViewVisible(1)); // as the main window set it
    // The snapshot draws only the front.
    QImage canvas(p.size(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    const QImage shot = p.Snapshot(-1, canvas);
    EXPECT_EQ(shot.pixel(kSecondRect.center()), qRgb(255, 255, 255));
}

// One file with two video tracks plays through the engine: into two views, or
// with one view only the front.
TEST_F(PlayerPlaybackTest, TwoStreamsOfOneFile)
{
    {
        CQorPlayer &p = MakePlayer(false, 2);
        EXPECT_EQ(p.Engine()->Mode(), 2);
        ASSERT_GT(p.OpenPair(Dual(), QString("ignored"), nullptr), 0);
        EXPECT_EQ(p.GetStreamCount(), 2);
        p.SeekMs(1200, false);
        const auto [front, rear] = Shown();
        EXPECT_FALSE(front.rear);
        EXPECT_TRUE(rear.rear);
        EXPECT_EQ(front.frame, FrameAt(1200, kFps));
        EXPECT_EQ(rear.frame, FrameAt(1200, kFps));
    }
    {
        CQorPlayer &p = MakePlayer(false, 1);
        EXPECT_EQ(p.Engine()->Mode(), 1);
        ASSERT_GT(p.OpenPair(Dual(), QString(), nullptr), 0);
        EXPECT_EQ(p.GetStreamCount(), 2);
        p.SeekMs(800, false);
        QTest::qWait(60);
        EXPECT_FALSE(Painted(p.View(0)).rear);
        QImage canvas(p.size(), QImage::Format_RGB32);
        canvas.fill(Qt::white);
        const QImage shot = p.Snapshot(-1, canvas);
        EXPECT_FALSE(mediatest::ReadFrameCode(shot.copy(kFirstRect)).rear);
        EXPECT_EQ(shot.pixel(kSecondRect.center()), qRgb(255, 255, 255));
    }
}

TEST_F(PlayerPlaybackTest, RatePlaysBothAtThatRate)
{
    CQorPlayer &p = OpenSeparate();
    p.SetRate(2.0f);
    EXPECT_FLOAT_EQ(p.Rate(), 2.0f);
    p.Play();
    QTest::qWait(100);
    const int64_t start = p.GetPositionMs();
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(600);
    const double streamMs = double(p.GetPositionMs() - start);
    EXPECT_NEAR(streamMs / double(wall.elapsed()), 2.0, 0.3);
    ExpectOneClock("at 2x");
}

TEST_F(PlayerPlaybackTest, PictureValueReachesEveryStream)
{
    CQorPlayer &p = OpenSeparate();
    p.SetPictureValue(-200); // stopped: only kept
    EXPECT_EQ(p.PictureValue(), -200);
    EXPECT_EQ(p.Engine()->PictureValue(), 0);
    p.Play();
    p.Pause();
    QTest::qWait(60);
    const double front = mediatest::MeanLevel(p.View(0)->LastFrame());
    const double rear = mediatest::MeanLevel(p.View(1)->LastFrame());
    p.SetPictureValue(-200);
    EXPECT_EQ(p.Engine()->PictureValue(), -200);
    QTest::qWait(60);
    EXPECT_LT(mediatest::MeanLevel(p.View(0)->LastFrame()), front - 40);
    EXPECT_LT(mediatest::MeanLevel(p.View(1)->LastFrame()), rear - 40);
}

} // namespace
