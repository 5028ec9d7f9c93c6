// The player control without playing: how the skin loader's calls build the
// views and engines, the view placement rules, what the views paint, and the
// failures of an open.

#include "PlayerTestSupport.h"

#include "drivingdata/CV900Parser.h"
#include "playback/CMediaEngine.h"
#include "playback/CMediaGraph.h"

using namespace playback;
using playertest::CHostWindow;
using playertest::CSamples;

namespace
{

// Two places side by side with a gap of 10 pixels. The second ends at x = 170 + 160 = 330, which
// still fits the player's width of 340.
const QRect kFirst(0, 0, 160, 90);
const QRect kSecond(170, 0, 160, 90);

class PlayerControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.resize(400, 200);
        ASSERT_TRUE(player.Create(QRect(10, 20, 340, 100), &host, 0xEF50));
        host.Follow(&player);
    }

    CHostWindow host;
    CQorPlayer player; // a child of host once created; destroyed first
};

TEST_F(PlayerControlTest, CreateMakesAChildWithItsTextAndNumber)
{
    EXPECT_EQ(player.parentWidget(), &host);
    EXPECT_EQ(player.geometry(), QRect(10, 20, 340, 100));
    EXPECT_EQ(player.windowTitle(), "CQorPlayer");
    EXPECT_EQ(player.ControlId(), 0xEF50);
    CQorPlayer orphan;
    EXPECT_FALSE(orphan.Create(QRect(0, 0, 10, 10), nullptr, 1));
    // The initial fields.
    EXPECT_EQ(player.GetState(), CQorPlayer::kStateNotPlayed);
    EXPECT_EQ(player.GetViewCount(), 0);
    EXPECT_EQ(player.GetStreamCount(), 0);
    EXPECT_EQ(player.Engine(), nullptr);
    EXPECT_FLOAT_EQ(player.Rate(), 1.0f);
    EXPECT_EQ(player.Volume(), 50);
    EXPECT_EQ(player.GetPositionMs(), -1);
    EXPECT_EQ(player.GetDurationMs(), -1);
}

TEST_F(PlayerControlTest, SeparateFilesCreateTheEngineOnce)
{
    player.SetSeparateFiles(true);
    EXPECT_TRUE(player.IsSeparate());
    const CMediaEngine *engine = player.Engine();
    ASSERT_NE(engine, nullptr);
    player.SetSeparateFiles(false);
    EXPECT_TRUE(player.IsSeparate());
    EXPECT_EQ(player.Engine(), engine);

    // Without the call, Initialize makes the engine.
    CQorPlayer unsaid;
    unsaid.AddView("front", kFirst, true);
    EXPECT_EQ(unsaid.Initialize(nullptr), 1);
    EXPECT_NE(unsaid.Engine(), nullptr);
}

TEST_F(PlayerControlTest, ViewsByName)
{
    CQorViewer *front = player.AddView("front", kFirst, true);
    CQorViewer *rear = player.AddView("rear", kSecond, false);
    ASSERT_NE(front, nullptr);
    ASSERT_NE(rear, nullptr);
    EXPECT_NE(front, rear);
    EXPECT_EQ(player.GetViewCount(), 2);
    EXPECT_EQ(front->parentWidget(), &player);
    EXPECT_EQ(front->geometry(), kFirst);
    EXPECT_EQ(rear->geometry(), kSecond);
    EXPECT_TRUE(player.IsViewVisible(0));
    EXPECT_FALSE(player.IsViewVisible(1));

    // A known name updates its view; names are compared exactly.
    const QRect moved(0, 10, 100, 50);
    // The same pointer comes back, so a repeated name moves and shows the existing view and makes
    // no second one.
    EXPECT_EQ(player.AddView("rear", moved, true), rear);
    EXPECT_EQ(rear->geometry(), moved);
    EXPECT_TRUE(player.IsViewVisible(1));
    // A third name is ignored.
    EXPECT_EQ(player.AddView("Rear", kFirst, true), nullptr);
    EXPECT_EQ(player.AddView("third", kFirst, true), nullptr);
    EXPECT_EQ(player.GetViewCount(), 2);
    EXPECT_EQ(player.ViewName(0), "front");
    EXPECT_EQ(player.ViewName(1), "rear");
    // Counts the child widgets themselves: a refused name must not leave a stray view under the
    // player.
    EXPECT_EQ(player.findChildren<CQorViewer *>().size(), 2);
}

TEST_F(PlayerControlTest, InitializeAttachesTheEngineAndProbes)
{
    struct Case {
        const char *name;
        bool separate;
        int views;
        int result;
        int mode; // windows the engine renders into
    } const cases[] = {
        {"one file, two views", false, 2, 1, 2}, {"one file, one view", false, 1, 1, 1},
        {"separate, two views", true, 2, 1, 2},  {"separate, one view", true, 1, 1, 1},
        {"separate, no views", true, 0, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CQorPlayer p;
        p.SetSeparateFiles(c.separate);
        if (c.views > 0)
            p.AddView("front", kFirst, true);
        if (c.views > 1)
            p.AddView("rear", kSecond, true);
        drivingdata::CV900Parser parser;
        EXPECT_EQ(p.Initialize(&parser), c.result);
        EXPECT_EQ(p.Engine()->Mode(), c.mode);
    }
}

TEST_F(PlayerControlTest, VolumeAndPictureOptionsReachTheEngine)
{
    player.SetSeparateFiles(true);
    player.SetVolume(30);
    EXPECT_EQ(player.Volume(), 30);
    EXPECT_EQ(player.Engine()->Volume(), 30);
    player.SetVolume(140);
    EXPECT_EQ(player.Volume(), 100);
    player.SetVolume(-3);
    EXPECT_EQ(player.Engine()->Volume(), 0);
    player.SetApplyPictureAtOpen(true);
    EXPECT_TRUE(player.Engine()->ApplyPictureAtOpen());

    // Set before the engine exists, they are handed on when it is made.
    CQorPlayer early;
    early.SetVolume(20);
    early.SetApplyPictureAtOpen(true);
    early.SetSeparateFiles(true);
    EXPECT_EQ(early.Engine()->Volume(), 20);
    EXPECT_TRUE(early.Engine()->ApplyPictureAtOpen());
}

TEST_F(PlayerControlTest, PlacementOfTheViews)
{
    player.AddView("front", kFirst, true);
    player.AddView("rear", kSecond, true);
    // Odd starting values, so the check after the two bad indexes shows that a failed GetViewRect
    // leaves the caller's rectangle alone.
    QRect r(1, 2, 3, 4);
    EXPECT_FALSE(player.GetViewRect(2, r));
    EXPECT_FALSE(player.GetViewRect(-1, r));
    EXPECT_EQ(r, QRect(1, 2, 3, 4));
    EXPECT_FALSE(player.IsViewVisible(2));
    EXPECT_FALSE(player.IsViewVisible(-1));
    player.ShowView(5, false); // ignored

    // While the player is hidden a swap changes nothing.
    player.SwapViews();
    EXPECT_FALSE(player.IsSwapped());
    host.show();
    player.show();
    // One view is hidden before the swap so that the two show states differ. If the swap exchanged
    // them as well as the places, the checks below would notice.
    player.ShowView(1, false);
    player.SwapViews();
    EXPECT_TRUE(player.IsSwapped());
    ASSERT_TRUE(player.GetViewRect(0, r));
    EXPECT_EQ(r, kSecond);
    EXPECT_EQ(player.View(0)->geometry(), kSecond);
    EXPECT_EQ(player.View(1)->geometry(), kFirst);
    // Each view keeps its show state across the swap.
    EXPECT_TRUE(player.IsViewVisible(0));
    EXPECT_FALSE(player.IsViewVisible(1));
    // ShowView moves the view to where it belongs now.
    player.View(0)->setGeometry(0, 0, 5, 5);
    // The view was pushed out of place by hand. It must return to the second place, not the first,
    // because the swap is still in force.
    player.ShowView(0, true);
    EXPECT_EQ(player.View(0)->geometry(), kSecond);
    // The view's own state, whatever the player's.
    player.hide();
    // QWidget::isVisible would be false under a hidden parent, so the answer can't come from
    // there.
    EXPECT_TRUE(player.IsViewVisible(0));
}

TEST_F(PlayerControlTest, SwapNeedsTwoViews)
{
    player.AddView("front", kFirst, true);
    host.show();
    // Shown on purpose: a hidden player refuses a swap anyway, and here the missing second view
    // has to be the only reason.
    player.show();
    player.SwapViews();
    EXPECT_FALSE(player.IsSwapped());
    EXPECT_EQ(player.View(0)->geometry(), kFirst);
}

TEST_F(PlayerControlTest, AViewPaintsItsLastPictureStretched)
{
    CQorViewer *view = player.AddView("front", QRect(0, 0, 40, 20), true);
    host.show();
    player.show();
    // Black before the first picture.
    QImage shown = view->grab().toImage();
    EXPECT_EQ(shown.pixel(20, 10), qRgb(0, 0, 0));

    // A 4 x 2 picture: left half red, right half blue, over the whole view.
    QImage frame(4, 2, QImage::Format_RGB32);
    frame.fill(qRgb(255, 0, 0));
    for (int y = 0; y < 2; ++y)
        for (int x = 2; x < 4; ++x)
            frame.setPixel(x, y, qRgb(0, 0, 255));
    // Four columns over 40 pixels make 10 pixels each, so the colour changes at x = 2 * 10 = 20:
    // pixel 19 is still red and pixel 20 already blue. No blending may blur that edge.
    view->SetFit(IRenderTarget::Fit::Stretch);
    view->ShowFrame(frame);
    shown = view->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(40, 20));
    EXPECT_EQ(shown.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(19, 18), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(20, 1), qRgb(0, 0, 255));
    EXPECT_EQ(shown.pixel(39, 19), qRgb(0, 0, 255));
    // Counts the pictures handed in, not the paints: the view has been grabbed twice by now, but
    // only one picture was given.
    EXPECT_EQ(view->FramesReceived(), 1);

    // Resized, it paints the same picture again without the engine.
    player.ShowView(0, true);
    // At 80 pixels a column is 20 wide and the edge moves to x = 40, so 39 is red and 79 blue. The
    // shape is now 4:1 against the picture's 2:1, so a fit that kept the proportions would leave
    // pixel 79 uncovered.
    view->resize(80, 20);
    shown = view->grab().toImage();
    EXPECT_EQ(shown.pixel(79, 10), qRgb(0, 0, 255));
    EXPECT_EQ(shown.pixel(39, 10), qRgb(255, 0, 0));
}

TEST_F(PlayerControlTest, OpenFailures)
{
    CSamples samples;
    const QString good = samples.Get("single", {"--layout", "single"}, 1).value(0);
    ASSERT_FALSE(good.isEmpty());

    // Without an engine nothing opens.
    EXPECT_EQ(player.OpenPair(good, QString(), nullptr), -1);

    player.SetSeparateFiles(true);
    player.AddView("front", kFirst, true);
    player.AddView("rear", kSecond, true);
    drivingdata::CV900Parser parser;
    ASSERT_EQ(player.Initialize(&parser), 1);
    QFile text(samples.Dir() + "/not-a-recording.MP4");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("hello, this is not a video");
    text.close();
    // Each with the reason of the part that refused.
    const std::pair<QString, const char *> fronts[] = {
        {QString(), "no file named"},
        {QString(""), "cannot read the file"},
        {samples.Dir() + "/missing.MP4", "cannot read the file"},
        {text.fileName(), "Invalid data found when processing input"},
    };
    for (const auto &[front, reason] : fronts) {
        SCOPED_TRACE(front.toStdString());
        EXPECT_EQ(player.OpenPair(front, good, nullptr), -1);
        EXPECT_TRUE(player.OpenError().contains(QLatin1String(reason))) << player.OpenError().toStdString();
        EXPECT_EQ(player.GetStreamCount(), 0);
        EXPECT_EQ(player.Engine()->Graph(), nullptr) << "no rear without a front";
        EXPECT_EQ(player.GetState(), CQorPlayer::kStateNotPlayed);
    }
    EXPECT_TRUE(host.messages.empty());

    // A good file after the failures opens, with the source option cleared.
    EXPECT_NEAR(double(player.OpenPair(good, QString(), nullptr)), 1000.0, 50.0);
    EXPECT_TRUE(player.OpenError().isEmpty());
    EXPECT_EQ(player.Engine()->SourceOption(), 0);
}

// Operations without an open recording change nothing and send only what
// the operation always sends.
TEST_F(PlayerControlTest, OperationsWithoutARecording)
{
    player.SetSeparateFiles(false);
    player.AddView("front", kFirst, true);
    player.Initialize(nullptr);
    player.Pause();
    player.StepBack(1);
    player.StepForward(1);
    player.SetRate(1.5f);
    player.SetPictureValue(10);
    player.Repaint();
    EXPECT_TRUE(host.messages.empty());
    player.SeekMs(500, true);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].message, playertest::kPosition);
    EXPECT_EQ(host.messages[0].second, 0);
    const QImage shot = player.Snapshot(-1);
    EXPECT_EQ(shot.size(), player.size());
    EXPECT_EQ(shot.pixel(5, 5), qRgb(0, 0, 0));
    player.Stop();
    EXPECT_EQ(host.messages.back().message, playertest::kStopped);
    EXPECT_EQ(player.GetState(), CQorPlayer::kStateStopped);
}

} // namespace
