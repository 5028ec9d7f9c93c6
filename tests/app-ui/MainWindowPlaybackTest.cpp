// The main window playing the sample recordings: the list, the views that
// follow the position, the run through the list, sliders, steps and seeks,
// deleting, swapping the pictures, and the keyboard.
#include "MainWindowTestSupport.h"

#include "drivingdata/map/CMapCtrl.h"
#include "drivingdata/views/CGSensorGraph.h"
#include "drivingdata/views/CSpeedCtrl.h"
#include "playback/CMediaEngine.h"
#include "skin/CSkinPackStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace
{

using namespace apptest;
using playback::CQorPlayer;
using skin::kKindImgButton;
using skin::kKindQorPlayer;

// Graph, Gauge and Map ask the window for the control by kind and name each time they are called,
// so a test keeps no pointer of its own unless it stores the result.
drivingdata::CGSensorGraph *Graph(const app::CVANTO900Dlg &window)
{
    return window.GetControlAs<drivingdata::CGSensorGraph>(skin::kKindGraph, QStringLiteral("gsensor"));
}
drivingdata::CSpeedCtrl *Gauge(const app::CVANTO900Dlg &window)
{
    return window.GetControlAs<drivingdata::CSpeedCtrl>(skin::kKindSpeed, QStringLiteral("speed"));
}
drivingdata::CMapCtrl *Map(const app::CVANTO900Dlg &window)
{
    return window.GetControlAs<drivingdata::CMapCtrl>(skin::kKindMap, QStringLiteral("trace_map"));
}

// Waits for the map control's page; false when the skin pack has none to
// load (the map then shows its pictures and takes no positions).
bool WaitForMapPage(const app::CVANTO900Dlg &window)
{
    // A pack without the page is a valid set-up, so this is a plain false and no test failure.
    // Callers keep the result and check map positions only when it is true.
    if (!GetPageDocument(QStringLiteral("map.html")))
        return false;
    // EXPECT and not ASSERT, because an ASSERT can only stand in a function that returns void. A
    // page that takes longer than 10 s fails the test here, and the caller then still gets false
    // and leaves out its map checks.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Map(window)->IsPageLoaded(); }, 10000));
    return Map(window)->IsPageLoaded();
}

// A position as the player's timer reports it.
void SendPosition(app::CVANTO900Dlg &window, int ms)
{
    // Emitting the player's own signal takes the same path as a tick, without waiting for real
    // time to pass. The tests check the label and the slider straight after the call, so they
    // count on the window handling the signal before the emit returns.
    Q_EMIT window.Player()->PositionChanged(ms);
}

// Each test gets a started window of its own. Most of them first call ListOnly, which leaves the
// five samples listed, the player stopped and no row marked.
class MainWindowPlayback : public MainWindowTest
{
protected:
    // A fatal failure in SetUp keeps the test body from running. The null checks at its end
    // therefore let the tests dereference the player and the list without asking again.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        m_window = Start();
        ASSERT_EQ(m_window->Outcome(), app::StartupOutcome::Running)
            << m_boxes.Texts().join(u'|').toStdString();
        ASSERT_NE(m_window->Player(), nullptr);
        ASSERT_NE(List(*m_window), nullptr);
    }

    // Lists `folder` without playing, as a filled list stands before a
    // double-click.
    void ListOnly(const QString &folder)
    {
        // Listing a folder also starts its first recording, so the helper lets that one reach the
        // playing state and only then presses stop. Without the wait the stop could come before
        // playback had begun, and the test would go on with a recording opening beneath it.
        ASSERT_TRUE(m_window->ListFolderAndPlay(folder));
        ASSERT_TRUE(WaitForState(*m_window, CQorPlayer::kStatePlaying));
        ASSERT_TRUE(Click(*m_window, "stop"));
        ASSERT_EQ(m_window->Player()->GetState(), CQorPlayer::kStateStopped);
    }

    // Members of a derived class are destroyed before those of its base, so the window goes while
    // what MainWindowTest holds is still there.
    std::unique_ptr<app::CVANTO900Dlg> m_window;
};

// Column 1 holds the letter of the kind in the kind's colour, column 2 the date and column 3 the
// file name, which stays white whatever the kind.
TEST_F(MainWindowPlayback, ListShowsKindsDatesAndColours)
{
    ListOnly(RecordFolder());
    controls::CSkinListCtrl &list = *List(*m_window);
    ASSERT_EQ(list.GetItemCount(), 5);
    const struct {
        const char *letter;
        QColor colour;
    } rows[] = {{"N", Qt::white},
                {"N", Qt::white},
                {"N", Qt::white},
                {"E", QColor(255, 255, 0)},
                {"P", QColor(0, 255, 0)}};
    // The expected table and the sample paths share one order: three normal recordings, then the
    // event, then the parking one. A sample added or renamed so that it sorts elsewhere shifts
    // both.
    const QStringList fronts = SampleFronts();
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(list.GetItemText(r, 1), QString::fromLatin1(rows[r].letter)) << r;
        EXPECT_EQ(list.GetCellColor(r, 1), rows[r].colour) << r;
        EXPECT_EQ(list.GetCellColor(r, 3), QColor(Qt::white)) << r;
        EXPECT_FALSE(list.GetItemText(r, 2).isEmpty()) << r;
        EXPECT_EQ(list.GetItemText(r, 3), QFileInfo(fronts[r]).fileName()) << r;
        // A row's value is its index in the catalogue. The window finds the file through it, so
        // the text on the row and the file behind it have to agree.
        EXPECT_EQ(m_window->Catalogue().at(list.GetRowValue(r)), fronts[r]) << r;
    }
    EXPECT_EQ(list.BackgroundColor(), QColor(38, 42, 49)); // the skin's panels
    EXPECT_EQ(list.HighlightColor(), QColor(182, 203, 234));
    EXPECT_EQ(list.GetMarkedRow(), -1); // stopped: nothing marked
    EXPECT_FALSE(m_window->Player()->isVisible());
}

// The selection follows what plays, so one row is highlighted: the one
// that plays, after a double-click on another or the list playing on.
TEST_F(MainWindowPlayback, TheSelectionFollowsWhatPlays)
{
    ListOnly(RecordFolder());
    controls::CSkinListCtrl &list = *List(*m_window);
    // Row 0 is selected by hand first, so that a selection left behind would show: the loop below
    // would then collect 0 and 3 where only 3 may stand.
    list.SetRowSelected(0, true);
    DoubleClickRow(*m_window, 2);
    ASSERT_TRUE(WaitForState(*m_window, CQorPlayer::kStatePlaying));
    ASSERT_TRUE(Click(*m_window, "next_file"));
    // Double-clicking row 2 and pressing next leads to row 3. The mark is checked first, since the
    // selection and the focus row are compared with it.
    ASSERT_EQ(list.GetMarkedRow(), 3);
    QList<int> selected;
    for (int r = 0; r < list.GetItemCount(); ++r)
        if (list.selectionModel()->isRowSelected(r, QModelIndex()))
            selected << r;
    EXPECT_EQ(selected, QList<int>{3});
    EXPECT_EQ(list.GetFocusRow(), 3);
}

// A folder without recordings says so in the list itself.
TEST_F(MainWindowPlayback, AnEmptyFolderSaysSo)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    // ListOnly cannot serve here: it waits for playback, and a folder without recordings has
    // nothing to play.
    m_window->ListFolderAndPlay(empty.path());
    controls::CSkinListCtrl &list = *List(*m_window);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.EmptyText(), u"No recordings in this folder"_qs);
    // EmptyText alone would pass even if nothing were painted, so the drawn viewport is looked at
    // as well. Pixels with a grey value above 160 count as ink. The panel colour (38, 42, 49) has
    // a grey value of 41 and stays out of the count, while light letters are in it.
    const QImage shot = list.viewport()->grab().toImage();
    int ink = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            ink += qGray(shot.pixel(x, y)) > 160;
    EXPECT_GT(ink, 30) << "the words are drawn";
}

TEST_F(MainWindowPlayback, EveryViewFollowsPlayback)
{
    ListOnly(RecordFolder());
    // The second row is taken rather than the first, because ListOnly has already played the
    // first. Title, file and mark can then only be right if this double-click changed them.
    DoubleClickRow(*m_window, 1);
    ASSERT_TRUE(WaitForState(*m_window, CQorPlayer::kStatePlaying));
    EXPECT_EQ(List(*m_window)->GetMarkedRow(), 1);
    EXPECT_EQ(m_window->CurrentFile(), SampleFronts()[1]);
    EXPECT_EQ(LabelText(*m_window, "d_time"), u"00:00:03"_qs);
    EXPECT_EQ(m_window->windowTitle(), u"dashplay \u2013 "_qs + QFileInfo(SampleFronts()[1]).fileName());
    EXPECT_TRUE(IsShown(*m_window, kKindImgButton, "pause"));
    EXPECT_FALSE(IsShown(*m_window, kKindImgButton, "play"));
    EXPECT_TRUE(m_window->Player()->isVisible());
    EXPECT_EQ(m_window->Player()->GetStreamCount(), 2); // the rear file paired by name
    // The page is waited for before the pause, so that the map can take positions from the running
    // player and has one to compare afterwards.
    const bool mapPage = WaitForMapPage(*m_window);
    // The label counts whole seconds, so it shows this text from 1000 to 1999 ms. At normal speed
    // that leaves a full second in which the polling can see it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return LabelText(*m_window, "p_time") == u"00:00:01"_qs; }, 5000));
    ASSERT_TRUE(Click(*m_window, "pause")); // hold every view at one position

    // Every view took the same position from the player's tick.
    const int position = Slider(*m_window, "play_slider")->GetValue();
    // The exact moment of the pause differs from run to run. The slider's value is therefore read
    // once and the other views are measured against it, not against a fixed number.
    EXPECT_GE(position, 1000);
    EXPECT_EQ(Slider(*m_window, "play_slider")->GetMaximum(), 3000);
    drivingdata::CGSensorGraph *graph = Graph(*m_window);
    ASSERT_GT(graph->GetCount(), 0);
    // The expected index comes from the graph's own search for that position. Since index 0 would
    // also be what a graph shows that never moved, the next check asks for more than 0.
    EXPECT_EQ(graph->GetCurrentIndex(), graph->SampleAt(std::uint32_t(position)));
    EXPECT_GT(graph->GetCurrentIndex(), 0);
    EXPECT_EQ(graph->GetDuration(), 3000);
    EXPECT_EQ(graph->GetRange(), 230);
    drivingdata::CSpeedCtrl *gauge = Gauge(*m_window);
    ASSERT_GT(gauge->GetCount(), 0);
    EXPECT_NE(gauge->Digits()[1], drivingdata::CSpeedCtrl::kBlankDigit);
    drivingdata::CMapCtrl *map = Map(*m_window);
    ASSERT_FALSE(map->Samples().isEmpty());
    if (mapPage) {
        // As with the graph, the control's own search gives the sample that belongs to the
        // position, so the check holds for any moment of the pause.
        EXPECT_EQ(map->CurrentIndex(), map->FindSample(position));
    }
    EXPECT_FALSE(m_window->Fixes().isEmpty());
    // The time of day: the recorder's clock from the name, on by the position
    // (the samples' GPS agrees with the recorder but for its zone).
    const QTime named = QTime::fromString(QFileInfo(SampleFronts()[1]).fileName().mid(9, 6), u"HHmmss"_qs);
    // The six characters from index 9 of the name are the recorder's time: 20170628_090003_NF.MP4
    // gives 090003, which is 09:00:03. Paused at 1340 ms the clock should show 09:00:04, one
    // second on.
    const QTime shown = QTime::fromString(LabelText(*m_window, "t_clock"), u"HH:mm:ss"_qs);
    // secsTo gives 0 when either time is invalid. With a position of 1340 ms the comparison below
    // would then be 0 against 1 with a tolerance of 1, and would pass on an unreadable clock.
    ASSERT_TRUE(named.isValid() && shown.isValid()) << LabelText(*m_window, "t_clock").toStdString();
    EXPECT_NEAR(named.secsTo(shown), position / 1000, 1);
}

TEST_F(MainWindowPlayback, PositionLabelIsWrittenOnlyWhenTheSecondChanges)
{
    ListOnly(RecordFolder());
    DoubleClickRow(*m_window, 0);
    ASSERT_TRUE(WaitForState(*m_window, CQorPlayer::kStatePlaying));
    // Playback is paused so that no real tick comes between the positions sent by hand, which
    // would change the count of writes.
    ASSERT_TRUE(Click(*m_window, "pause"));
    ASSERT_TRUE(Click(*m_window, "rew_10")); // back at 0
    ASSERT_EQ(m_window->ShownSecond(), 0);
    // Writes are counted because the text cannot show them: a label written again with the same
    // words looks the same. The count is taken relative to this moment, as opening and rewinding
    // have written to it before.
    const int before = m_window->PositionLabelWrites();
    for (int ms = 0; ms <= 900; ms += 100)
        SendPosition(*m_window, ms);
    EXPECT_EQ(m_window->PositionLabelWrites(), before);
    EXPECT_EQ(LabelText(*m_window, "p_time"), u"00:00:00"_qs);
    SendPosition(*m_window, 1000);
    // Crossing from 900 to 1000 ms changes the shown second from 0 to 1, so exactly one write is
    // due. The nine positions from 1100 to 1900 stay in second 1 and add none.
    EXPECT_EQ(m_window->PositionLabelWrites(), before + 1);
    EXPECT_EQ(LabelText(*m_window, "p_time"), u"00:00:01"_qs);
    for (int ms = 1100; ms <= 1900; ms += 100)
        SendPosition(*m_window, ms);
    EXPECT_EQ(m_window->PositionLabelWrites(), before + 1);
    // Only the label is held back to whole seconds. The slider takes each position as it comes and
    // so stands at the last one sent.
    EXPECT_EQ(Slider(*m_window, "play_slider")->GetValue(), 1900);
}

TEST_F(MainWindowPlayback, StepsAndSeeksWhilePausedMoveEveryView)
{
    ListOnly(RecordFolder());
    DoubleClickRow(*m_window, 0);
    ASSERT_TRUE(WaitForState(*m_window, CQorPlayer::kStatePlaying));
    // A step while playing pauses first. The samples last 3 s, and a second back from a recording
    // that has only just begun is held at 0 instead of going below it.
    ASSERT_TRUE(Click(*m_window, "rew_step")); // pauses, then back 1 s (to 0)
    ASSERT_EQ(m_window->Player()->GetState(), CQorPlayer::kStatePaused);
    EXPECT_TRUE(IsShown(*m_window, kKindImgButton, "play"));
    EXPECT_FALSE(IsShown(*m_window, kKindImgButton, "pause"));
    // Ten seconds on from 0 would be 10000 ms in a recording of 3000, so the position is held at
    // the end. Reaching the end by a seek while paused must not count as a natural end, which
    // would open the next row.
    ASSERT_TRUE(Click(*m_window, "forw_10")); // beyond the end: at the end
    EXPECT_EQ(m_window->Player()->GetState(), CQorPlayer::kStatePaused);
    EXPECT_EQ(LabelText(*m_window, "p_time"), u"00:00:03"_qs);
    const bool mapPage = WaitForMapPage(*m_window);

    // The position slider asks for a seek; it runs from the event loop.
    SlideTo(*m_window, "play_slider", 1500);
    // SlideTo returns before the seek has run, so the position is polled. The button steps further
    // down are checked at once, since they take effect within the click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_window->Player()->GetPositionMs() == 1500; }, 3000));
    EXPECT_EQ(m_window->Player()->GetState(), CQorPlayer::kStatePaused);
    // The label rounds down: 1500 ms is still 00:00:01.
    EXPECT_EQ(LabelText(*m_window, "p_time"), u"00:00:01"_qs);
    drivingdata::CGSensorGraph *graph = Graph(*m_window);
    EXPECT_EQ(graph->GetCurrentIndex(), graph->SampleAt(1500));
    if (mapPage) {
        EXPECT_EQ(Map(*m_window)->CurrentIndex(), Map(*m_window)->FindSample(1500));
    }

    // A step of 1 s from 1500 ms gives 2500, inside the recording, so nothing is cut off at either
    // end.
    ASSERT_TRUE(Click(*m_window, "forw_step"));
    EXPECT_EQ(m_window->Player()->GetPositionMs(), 2500);
    EXPECT_EQ(Slider(*m_window, "play_slider")->GetValue(), 2500);
    EXPECT_EQ(m_window->Player()->GetState(), CQorPlayer::kStatePaused);

    ASSERT_TRUE(Click(*m_window, "play")); // resumes without reopening
    // Checked without a wait, unlike after a double-click: the recording is open already and only
    // has to go on.
    EXPECT_EQ(m_window->Player()->GetState(), CQorPlayer::kStatePlaying);
    EXPECT_EQ(List(*m_window)->GetMarkedRow(), 0);
}

TEST_F(MainWindowPlayback, RateSliderSnapsAndTakesEffectAtTheNextOpen)
{
    ListOnly(RecordFolder());
    // Up to 10 the thumb rests on odd positions, two positions to a tenth: 4 snaps to 3 and means
    // 0.6, 10 snaps to 9 and means 0.9. From 11 on each position is a tenth of its own, so 11 is
    // 1.0 and 21 is 2.0. The last case has to stay last, as its 0.8 is the rate the checks below
    // expect.
    const struct {
        int position;
        const char *label;
        int thumb;
    } cases[] = {{4, "0.6", 3},   {1, "0.5", 1},   {10, "0.9", 9},
                 {11, "1.0", 11}, {21, "2.0", 21}, {8, "0.8", 7}};
    for (const auto &c : cases) {
        SlideTo(*m_window, "spd_slider", c.position);
        EXPECT_EQ(LabelText(*m_window, "speed"), QString::fromLatin1(c.label)) << c.position;
        EXPECT_EQ(Slider(*m_window, "spd_slider")->GetValue(), c.thumb) << c.position;
    }
    // Chosen while stopped: only the label and the stored rate changed.
    EXPECT_EQ(m_window->Rate(), 8);
    // The player still has the rate of the recording that ListOnly played. It takes the new one
    // when the next recording opens.
    EXPECT_FLOAT_EQ(m_window->Player()->Rate(), 1.0f);
    DoubleClickRow(*m_window, 0);
    ASSERT_TRUE(WaitForState(*m_window, CQorPlayer::kStatePlaying));
    EXPECT_FLOAT_EQ(m_window->Player()->Rate(), 0.8f);
    // The gauge's limit goes with the rate and falls as the rate rises: 24 at 0.8 here, 13 at 1.5
    // below.
    EXPECT_EQ(Gauge(*m_window)->GetHoldLimit(), 24);
    // While playing the player and the gauge follow at once.
    SlideTo(*m_window, "spd_slider", 16);
    EXPECT_FLOAT_EQ(m_window->Player()->Rate(), 1.5f);
    EXPECT_EQ(Gauge(*m_window)->GetHoldLimit(), 13);
}

TEST_F(MainWindowPlayback, VolumeAndBrightnessSliders)
{
    ListOnly(RecordFolder());
    // SlideTo returns the value the slider really took, which can lie beside the one asked for.
    // Once it is known to be close, every further check uses that value and not 37.
    const int volume = SlideTo(*m_window, "vol_slider", 37);
    ASSERT_NEAR(volume, 37, 1);
    EXPECT_EQ(m_window->Volume(), unsigned(volume));
    EXPECT_EQ(m_window->Player()->Volume(), volume);
    EXPECT_EQ(LabelText(*m_window, "volume"), QString::asprintf("%3d", volume));
    // The brightness slider counts from 0 while the brightness is centred on zero, so 255 is taken
    // off: 295 means +40, and the slider's 0 means -255. The tolerance is wider here than for the
    // volume.
    const int bright = SlideTo(*m_window, "brt_slider", 295) - 255;
    ASSERT_NEAR(bright, 40, 5);
    EXPECT_EQ(m_window->Brightness(), bright);
    // The sign is always written, so 40 is shown as +40. The volume label above has no sign but is
    // padded to three places.
    EXPECT_EQ(LabelText(*m_window, "bright"), QString::asprintf("%+3d", bright));
    // Chosen while stopped, it reaches the pictures with the next recording.
    DoubleClickRow(*m_window, 0);
    ASSERT_TRUE(WaitForState(*m_window, CQorPlayer::kStatePlaying));
    // Read from the engine and not from the window, to show that the value chosen while stopped
    // really went along with the opening.
    EXPECT_EQ(m_window->Player()->Engine()->PictureValue(), bright);
    SlideTo(*m_window, "brt_slider", 0);
    EXPECT_EQ(LabelText(*m_window, "bright"), u"-255"_qs);
    EXPECT_EQ(m_window->Player()->Engine()->PictureValue(), -255);
}

TEST_F(MainWindowPlayback, NaturalEndOpensTheNextRow)
{
    ListOnly(RecordFolder());
    SlideTo(*m_window, "spd_slider", 21); // 2.0: the 3 s recording ends in 1.5 s
    DoubleClickRow(*m_window, 2);
    ASSERT_TRUE(WaitForState(*m_window, CQorPlayer::kStatePlaying));
    // The mark on row 3 can only come from the run through the list, as nothing is clicked after
    // row 2 was opened.
    ASSERT_TRUE(QTest::qWaitFor([&] { return List(*m_window)->GetMarkedRow() == 3; }, 6000));
    EXPECT_EQ(m_window->CurrentFile(), SampleFronts()[3]);
    // The mark may be set before the pictures run, so the state gets a wait of its own.
    EXPECT_TRUE(WaitForState(*m_window, CQorPlayer::kStatePlaying));
    EXPECT_TRUE(m_window->AutoAdvance());
    EXPECT_TRUE(m_boxes.shown.empty());
}

TEST_F(MainWindowPlayback, LastRowEndsWithTheViewsResetAndNoRowMarked)
{
    ListOnly(RecordFolder());
    SlideTo(*m_window, "spd_slider", 21);
    DoubleClickRow(*m_window, 4);
    ASSERT_TRUE(WaitForState(*m_window, CQorPlayer::kStatePlaying));
    // The wait handles events and looks at the mark between them. Once the mark is gone, the
    // handler that ended the run has returned, so the checks below need no waits of their own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return List(*m_window)->GetMarkedRow() == -1; }, 6000));
    EXPECT_EQ(m_window->Player()->GetState(), CQorPlayer::kStateStopped);
    EXPECT_FALSE(m_window->Player()->isVisible());
    EXPECT_EQ(Graph(*m_window)->GetCount(), 0);
    EXPECT_EQ(Gauge(*m_window)->GetCount(), 0);
    EXPECT_TRUE(Map(*m_window)->Samples().isEmpty());
    // A maximum of 0 means no recording is open. The curves, the route and both time labels have
    // to be emptied too, or the last recording's data would stay on view beside a stopped player.
    EXPECT_EQ(Slider(*m_window, "play_slider")->GetMaximum(), 0);
    EXPECT_EQ(LabelText(*m_window, "p_time"), u"00:00:00"_qs);
    EXPECT_EQ(LabelText(*m_window, "d_time"), u"00:00:00"_qs);
    EXPECT_TRUE(m_window->Fixes().isEmpty());
    EXPECT_TRUE(IsShown(*m_window, kKindImgButton, "play"));
    EXPECT_FALSE(m_window->AutoAdvance());
    EXPECT_EQ(m_window->windowTitle(), u"dashplay"_qs);
}

TEST_F(MainWindowPlayback, ARowThatDoesNotOpenEndsTheRunThroughWithOneMessage)
{
    // The test spoils a file, so it works on a copy and leaves the samples that the other tests
    // share as they are.
    SampleCopy copy;
    // The second row is no recording at all.
    const QString broken = copy.Path(u"20170628_090003_NF.MP4"_qs);
    QFile::remove(broken);
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    ListOnly(copy.Folder());
    SlideTo(*m_window, "spd_slider", 21);
    // Row 0 is whole and plays to its end in about 1.5 s at double speed. The broken row is then
    // opened by the run through the list and not by a click.
    DoubleClickRow(*m_window, 0);
    ASSERT_TRUE(WaitForState(*m_window, CQorPlayer::kStatePlaying));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_boxes.shown.empty(); }, 6000));
    // Without this pause a second message, or an attempt at row 2, would come only after the
    // checks. The wait above ends with the first message.
    QTest::qWait(300); // nothing further comes
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0].text, u"Invalid video file."_qs);
    EXPECT_EQ(m_boxes.shown[0].caption, u"File Error"_qs);
    // The run stops at the broken row and does not skip to the whole one after it. The views are
    // left as after a stop.
    EXPECT_EQ(m_window->Player()->GetState(), CQorPlayer::kStateStopped);
    EXPECT_EQ(List(*m_window)->GetMarkedRow(), -1);
    EXPECT_EQ(LabelText(*m_window, "d_time"), u"00:00:00"_qs);
    EXPECT_FALSE(m_window->AutoAdvance());
}

TEST_F(MainWindowPlayback, PreviousAndNextFollowTheMarkedRow)
{
    ListOnly(RecordFolder());
    // Next and previous count from the marked row, and ListOnly has left none marked.
    ASSERT_TRUE(Click(*m_window, "next_file")); // nothing marked: nothing happens
    EXPECT_EQ(m_window->Player()->GetState(), CQorPlayer::kStateStopped);
    DoubleClickRow(*m_window, 0);
    ASSERT_TRUE(WaitForState(*m_window, CQorPlayer::kStatePlaying));
    // The list does not wrap round: before the first row there is nothing, and the recording that
    // plays stays open.
    ASSERT_TRUE(Click(*m_window, "prev_file")); // the first row: nothing happens
    EXPECT_EQ(List(*m_window)->GetMarkedRow(), 0);
    ASSERT_TRUE(Click(*m_window, "next_file"));
    EXPECT_EQ(List(*m_window)->GetMarkedRow(), 1);
    EXPECT_EQ(m_window->CurrentFile(), SampleFronts()[1]);
    ASSERT_TRUE(Click(*m_window, "prev_file"));
    EXPECT_EQ(List(*m_window)->GetMarkedRow(), 0);
    ASSERT_TRUE(Click(*m_window, "stop"));
    EXPECT_EQ(List(*m_window)->GetMarkedRow(), -1);
    EXPECT_FALSE(m_window->Player()->isVisible());
}

TEST_F(MainWindowPlayback, DeleteThenDoubleClickTheRowBelow)
{
    SampleCopy copy;
    ListOnly(copy.Folder());
    // A copy of the list from before the deletion. The checks below need the five old paths, while
    // the window's catalogue shrinks to four.
    const QStringList fronts = m_window->Catalogue();
    DoubleClickRow(*m_window, 1); // the row to delete plays
    ASSERT_TRUE(WaitForState(*m_window, CQorPlayer::kStatePlaying));

    // The answers stand ready before the click, because the question is asked and answered within
    // it.
    m_boxes.answers = {skin::kIdCancel};
    ASSERT_TRUE(Click(*m_window, "del_file"));
    EXPECT_TRUE(QFile::exists(fronts[1])); // not confirmed: nothing deleted, and it plays on
    EXPECT_EQ(m_window->Player()->GetState(), CQorPlayer::kStatePlaying);
    EXPECT_EQ(m_window->CurrentFile(), fronts[1]);

    m_boxes.answers = {skin::kIdOk};
    ASSERT_TRUE(Click(*m_window, "del_file"));
    // Two boxes in all: the question that was cancelled and the one that was confirmed. A third
    // would be an error message about the deletion.
    ASSERT_EQ(m_boxes.shown.size(), 2u);
    EXPECT_EQ(m_boxes.shown[1].caption, u"Delete recording"_qs);
    EXPECT_EQ(m_boxes.shown[1].flags & skin::kMbButtonMask, unsigned(skin::kMbOkCancel));
    // With Cancel as the default button, pressing Enter without reading deletes nothing.
    EXPECT_EQ(m_boxes.shown[1].flags & skin::kMbDefButtonMask, unsigned(skin::kMbDefButton2)); // Cancel
    EXPECT_FALSE(QFile::exists(fronts[1]));
    // The rear file goes with the front one. Its name differs in one letter: the partner of
    // 20170628_090003_NF.MP4 is 20170628_090003_NR.MP4.
    EXPECT_FALSE(QFile::exists(QString(fronts[1]).replace(u"_NF.MP4"_qs, u"_NR.MP4"_qs)));
    EXPECT_TRUE(QFile::exists(fronts[0]));
    EXPECT_TRUE(QFile::exists(fronts[2]));
    controls::CSkinListCtrl &list = *List(*m_window);
    ASSERT_EQ(list.GetItemCount(), 4);
    ASSERT_EQ(m_window->Catalogue().size(), 4);
    // Rows below the deleted one move up, so rows 0, 1, 2 and 3 stand for the old paths 0, 2, 3
    // and 4. The row values have to be renumbered along with the catalogue, or a row would lead to
    // its neighbour's file.
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(m_window->Catalogue().at(list.GetRowValue(r)), fronts[r < 1 ? r : r + 1]) << r;

    // Row 1 was the deleted recording and is now the one that stood below it. Opening it shows
    // that the list and the catalogue still agree in use.
    DoubleClickRow(*m_window, 1);
    ASSERT_TRUE(WaitForState(*m_window, CQorPlayer::kStatePlaying));
    EXPECT_EQ(m_window->CurrentFile(), fronts[2]);
    EXPECT_EQ(list.GetItemText(1, 3), QFileInfo(fronts[2]).fileName());
}

TEST_F(MainWindowPlayback, DeleteFailureLeavesListAndCatalogue)
{
    SampleCopy copy;
    ListOnly(copy.Folder());
    // Nothing plays, so the deletion applies to the row selected by this click.
    ClickRow(*m_window, 0);
    QFile::remove(m_window->Catalogue().at(0)); // gone behind the player's back
    m_boxes.answers = {skin::kIdOk};
    ASSERT_TRUE(Click(*m_window, "del_file"));
    // The question comes first and the error second. The row and its catalogue entry are dropped
    // only after a deletion that worked, so both still count five although the file is gone.
    ASSERT_EQ(m_boxes.shown.size(), 2u);
    EXPECT_EQ(m_boxes.shown[1].flags & skin::kMbIconMask, unsigned(skin::kMbIconError));
    EXPECT_EQ(List(*m_window)->GetItemCount(), 5);
    EXPECT_EQ(m_window->Catalogue().size(), 5);
}

TEST_F(MainWindowPlayback, ChannelSwapExchangesThePictures)
{
    ListOnly(RecordFolder());
    CQorPlayer &player = *m_window->Player();
    ASSERT_TRUE(Click(*m_window, "ch_change")); // stopped: nothing happens
    EXPECT_FALSE(player.IsSwapped());
    DoubleClickRow(*m_window, 0);
    ASSERT_TRUE(WaitForState(*m_window, CQorPlayer::kStatePlaying));
    QRect front, rear;
    // Both rectangles are taken before the swap, since afterwards they can no longer be told apart
    // from swapped ones.
    ASSERT_TRUE(player.GetViewRect(0, front));
    ASSERT_TRUE(player.GetViewRect(1, rear));
    ASSERT_TRUE(Click(*m_window, "ch_change"));
    EXPECT_TRUE(player.IsSwapped());
    QRect swapped;
    ASSERT_TRUE(player.GetViewRect(0, swapped));
    // The streams keep their numbers and the places change: view 0 now lies where view 1 was.
    EXPECT_EQ(swapped, rear);
    EXPECT_TRUE(player.IsViewVisible(1));
}

TEST_F(MainWindowPlayback, ListAndMapViews)
{
    // No folder is listed first: the tabs have to switch the views on an empty window as well.
    ASSERT_TRUE(Click(*m_window, "list_map"));
    EXPECT_TRUE(IsShown(*m_window, skin::kKindMap, "trace_map"));
    EXPECT_TRUE(IsShown(*m_window, kKindImgButton, "map_zoom"));
    EXPECT_FALSE(IsShown(*m_window, skin::kKindListCtrl, "file_list"));
    EXPECT_FALSE(IsShown(*m_window, kKindImgButton, "del_file"));
    auto *mapTab =
        qobject_cast<controls::CImgButton *>(Control(*m_window, skin::kKindImgCheckBox, "list_map"));
    auto *listTab =
        qobject_cast<controls::CImgButton *>(Control(*m_window, skin::kKindImgCheckBox, "list_file"));
    // The two tabs act as one choice, so pressing one also has to uncheck the other.
    EXPECT_TRUE(mapTab->GetCheck());
    EXPECT_FALSE(listTab->GetCheck());
    ASSERT_TRUE(Click(*m_window, "list_file"));
    EXPECT_FALSE(IsShown(*m_window, skin::kKindMap, "trace_map"));
    EXPECT_TRUE(IsShown(*m_window, skin::kKindListCtrl, "file_list"));
    EXPECT_TRUE(IsShown(*m_window, kKindImgButton, "del_file"));
    EXPECT_TRUE(listTab->GetCheck());
    EXPECT_FALSE(mapTab->GetCheck());
}

// The samples' three normal recordings follow each other: one drive.
TEST_F(MainWindowPlayback, TripsTabListsTheDrivesAndPlaysOne)
{
    ListOnly(RecordFolder());
    ASSERT_TRUE(Click(*m_window, "list_trips"));
    EXPECT_TRUE(IsShown(*m_window, skin::kKindListCtrl, "trip_list"));
    EXPECT_FALSE(IsShown(*m_window, skin::kKindListCtrl, "file_list"));
    EXPECT_FALSE(IsShown(*m_window, skin::kKindMap, "trace_map"));
    EXPECT_FALSE(IsShown(*m_window, kKindImgButton, "del_file"));
    auto *trips = m_window->GetControlAs<controls::CSkinListCtrl>(skin::kKindListCtrl, u"trip_list"_qs);
    ASSERT_NE(trips, nullptr);
    ASSERT_EQ(trips->GetItemCount(), 1); // the event and the parking recording stand apart
    // Three recordings of 3 s each make one drive of 9 s.
    EXPECT_EQ(trips->GetItemText(0, 2), u"00:00:09"_qs);
    EXPECT_TRUE(trips->GetItemText(0, 3).endsWith(u" km"_qs)) << trips->GetItemText(0, 3).toStdString();
    EXPECT_NE(trips->GetItemText(0, 3), u"0.0 km"_qs);
    EXPECT_TRUE(trips->GetItemText(0, 4).endsWith(u" km/h"_qs));
    EXPECT_EQ(trips->GetItemText(0, 6), u"0"_qs);

    // visualRect gives coordinates inside the viewport, so the mouse events go to the viewport and
    // not to the list around it.
    const QPoint at = trips->visualRect(trips->model()->index(0, 1)).center();
    QTest::mouseClick(trips->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(trips->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(WaitForState(*m_window, CQorPlayer::kStatePlaying));
    // One timeline: the slider and the graph span the drive, whose joins the
    // slider marks; the title names the recording that plays.
    EXPECT_EQ(m_window->Player()->RecordingCount(), 3);
    // The drive's length is the sum of real file lengths, which need not be exactly 3000 ms each,
    // hence the 100 ms of play.
    EXPECT_NEAR(Slider(*m_window, "play_slider")->GetMaximum(), 9000, 100);
    EXPECT_NEAR(Graph(*m_window)->GetDuration(), 9000, 100);
    // The slider also marks jolts, so each join is looked for among the marks and the lists are
    // not compared as a whole.
    const QList<int> marks = Slider(*m_window, "play_slider")->Marks();
    for (const qint64 join : m_window->Player()->JoinPositions())
        EXPECT_TRUE(marks.contains(int(join))) << join;
    const auto title = [&](int i) {
        return u"dashplay \u2013 "_qs + QFileInfo(SampleFronts()[i]).fileName();
    };
    EXPECT_EQ(m_window->windowTitle(), title(0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_window->windowTitle() == title(1); }, 10000));
    // The second recording begins about 3000 ms into the drive. A slider that started again at
    // each file would stand near 0 here.
    EXPECT_GE(Slider(*m_window, "play_slider")->GetValue(), 2900);
    // The time of day runs on from the second recording's own clock.
    const QTime named = QTime::fromString(QFileInfo(SampleFronts()[1]).fileName().mid(9, 6), u"HHmmss"_qs);
    const QTime shown = QTime::fromString(LabelText(*m_window, "t_clock"), u"HH:mm:ss"_qs);
    // The start of recording 1 is taken off first, since the clock runs from that file's own name.
    // At 3200 ms, with a start of 3000, 200 ms remain, which is 0 whole seconds, and the clock
    // shows the named time itself.
    EXPECT_NEAR(named.secsTo(shown),
                (m_window->Player()->GetPositionMs() - m_window->Player()->RecordingStartMs(1)) / 1000, 1);
    EXPECT_TRUE(IsShown(*m_window, skin::kKindListCtrl, "trip_list"));
    // Next and previous move between the drive's recordings.
    ASSERT_TRUE(Click(*m_window, "next_file"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_window->windowTitle() == title(2); }, 5000));
    // Still three recordings: the buttons move within the open drive and do not open a single file
    // in its place.
    EXPECT_EQ(m_window->Player()->RecordingCount(), 3);
    ASSERT_TRUE(Click(*m_window, "prev_file"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_window->windowTitle() == title(1); }, 5000));

    ASSERT_TRUE(Click(*m_window, "list_file"));
    EXPECT_TRUE(IsShown(*m_window, skin::kKindListCtrl, "file_list"));
    EXPECT_FALSE(IsShown(*m_window, skin::kKindListCtrl, "trip_list"));
}

TEST_F(MainWindowPlayback, EscapeAndEnterDoNotCloseTheWindow)
{
    ListOnly(RecordFolder());
    // Each of the three handles keys in its own way, so each gets the focus and all three keys in
    // turn.
    for (QWidget *target : {static_cast<QWidget *>(m_window.get()), static_cast<QWidget *>(List(*m_window)),
                            Control(*m_window, kKindImgButton, "play")}) {
        target->setFocus();
        for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(target, key);
    }
    // Lets anything the keys may have queued, such as a close, run before the window is looked at.
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(m_window->result(), 0);
    EXPECT_EQ(m_window->Player()->GetState(), CQorPlayer::kStateStopped); // Enter pressed no button
}

TEST_F(MainWindowPlayback, KeysPlayStepAndChangeRecording)
{
    ListOnly(RecordFolder());
    QWidget *play = Control(*m_window, kKindImgButton, "play");
    play->setFocus();
    QTest::keyClick(play, Qt::Key_Space); // the selected row (0) plays
    ASSERT_TRUE(WaitForState(*m_window, CQorPlayer::kStatePlaying));
    QTest::keyClick(m_window.get(), Qt::Key_Space);
    EXPECT_EQ(m_window->Player()->GetState(), CQorPlayer::kStatePaused);
    QTest::keyClick(m_window.get(), Qt::Key_Left, Qt::ShiftModifier);
    // So soon after the start the jump back is held at 0. That gives the next key a known start,
    // and Right lands on exactly 1000.
    EXPECT_EQ(m_window->Player()->GetPositionMs(), 0);
    QTest::keyClick(m_window.get(), Qt::Key_Right);
    EXPECT_EQ(m_window->Player()->GetPositionMs(), 1000);
    EXPECT_EQ(LabelText(*m_window, "p_time"), u"00:00:01"_qs);
    QTest::keyClick(m_window.get(), Qt::Key_PageDown);
    EXPECT_EQ(List(*m_window)->GetMarkedRow(), 1);

    // The list keeps its arrows; Page Up and Page Down open recordings even
    // there, and Space still plays or pauses.
    controls::CSkinListCtrl *list = List(*m_window);
    list->setFocus();
    // Sets a known start for the arrow: Down goes from row 1 to row 2 in the focus alone, while
    // the mark stays on the recording that is open.
    list->SetFocusRow(1);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(List(*m_window)->GetMarkedRow(), 1);
    EXPECT_EQ(list->GetFocusRow(), 2);
    QTest::keyClick(list, Qt::Key_PageDown);
    EXPECT_EQ(List(*m_window)->GetMarkedRow(), 2);
    QTest::keyClick(list, Qt::Key_PageUp);
    EXPECT_EQ(List(*m_window)->GetMarkedRow(), 1);
    // Space toggles, so the recording opened by Page Up has to be playing before the key can be
    // expected to pause it.
    ASSERT_TRUE(WaitForState(*m_window, CQorPlayer::kStatePlaying));
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(m_window->Player()->GetState(), CQorPlayer::kStatePaused);
}

} // namespace

// A recording that power loss cut short (no index) plays from a copy rebuilt
// into the cache, with its curves and route, and its file stays as it was.
TEST_F(MainWindowPlayback, ACutShortRowPlaysFromItsRebuiltCopy)
{
    QTemporaryDir card;
    QTemporaryDir cache;
    ASSERT_TRUE(card.isValid() && cache.isValid());
    // Set before the window looks for its cache, so that the rebuilt copy lands in the temporary
    // folder and not in the user's own cache. The variable holds for the whole process, so it is
    // taken away again at the end.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    const QString record = card.filePath(QStringLiteral("RECORD"));
    // Two recordings; power was lost 2 s into the second.
    ASSERT_FALSE(testsupport::MakeSampleFiles({record, QStringLiteral("--seconds"), QStringLiteral("3"),
                                               QStringLiteral("--size"), QStringLiteral("320x180"),
                                               QStringLiteral("--fps"), QStringLiteral("10"),
                                               QStringLiteral("--files"), QStringLiteral("2"),
                                               QStringLiteral("--cut-at"), QStringLiteral("2")})
                     .isEmpty());
    // The pattern takes front files only, as rear names end in R. Sorted by name, which starts
    // with date and time, the second entry is the recording that was cut.
    const QStringList fronts = QDir(record).entryList({QStringLiteral("*F.MP4")}, QDir::Files, QDir::Name);
    ASSERT_EQ(fronts.size(), 2);
    const QString cutFront = record + u'/' + fronts[1];
    QFile original(cutFront);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();
    ASSERT_FALSE(before.contains("moov")); // no index: no player could open it as it is

    // The folder above RECORD is listed, as a user would pick the card itself. The first row is
    // whole, so playing it here brings no message.
    ListOnly(card.path());
    // Marked as soon as the folder is listed, from a look at its boxes.
    EXPECT_EQ(List(*m_window)->GetItemText(1, 1), u"N \u26A0"_qs);
    EXPECT_EQ(List(*m_window)->GetItemText(0, 1), u"N"_qs);
    // The copy is rebuilt before playback can begin, hence the longer wait of 20 s.
    DoubleClickRow(*m_window, 1);
    ASSERT_TRUE(WaitForState(*m_window, CQorPlayer::kStatePlaying, 20000))
        << m_boxes.Texts().join(u'|').toStdString();
    // Told once, in plain words, with where the copy is kept; the row says so too.
    ASSERT_EQ(m_boxes.shown.size(), 1u) << m_boxes.Texts().join(u'|').toStdString();
    EXPECT_TRUE(m_boxes.shown[0].text.contains(u"was cut short"_qs)) << m_boxes.shown[0].text.toStdString();
    EXPECT_TRUE(m_boxes.shown[0].text.contains(fronts[1])) << m_boxes.shown[0].text.toStdString();
    EXPECT_TRUE(m_boxes.shown[0].text.contains(cache.path())) << m_boxes.shown[0].text.toStdString();
    EXPECT_TRUE(List(*m_window)->GetItemText(1, 1).endsWith(u"\u26A0"_qs));
    EXPECT_EQ(List(*m_window)->GetItemText(0, 1), u"N"_qs);
    EXPECT_EQ(m_window->CurrentFile(), cutFront); // the list's row, not the copy
    EXPECT_EQ(List(*m_window)->GetMarkedRow(), 1);
    EXPECT_EQ(m_window->Player()->GetStreamCount(), 2);
    // Curves, speeds and route have to come from the rebuilt copy as well, not just the pictures.
    EXPECT_GT(Graph(*m_window)->GetCount(), 0);
    EXPECT_GT(Gauge(*m_window)->GetCount(), 0);
    EXPECT_FALSE(Map(*m_window)->Samples().isEmpty());
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), before);
    // Played again: not told again, marked once.
    DoubleClickRow(*m_window, 0);
    // Row 0 is opened in between so that row 1 is really opened a second time and not merely found
    // open.
    DoubleClickRow(*m_window, 1);
    ASSERT_TRUE(WaitForState(*m_window, CQorPlayer::kStatePlaying, 20000));
    EXPECT_EQ(m_boxes.shown.size(), 1u) << m_boxes.Texts().join(u'|').toStdString();
    // The sign is counted because a second opening that added it again would still pass the
    // endsWith check above.
    EXPECT_EQ(List(*m_window)->GetItemText(1, 1).count(u'\u26A0'), 1);
    // The two temporary folders are removed when the test body ends, while the window lives on
    // until the fixture goes. Stopping first means the copy is no longer playing by then.
    ASSERT_TRUE(Click(*m_window, "stop"));
    qunsetenv("XDG_CACHE_HOME");
}
