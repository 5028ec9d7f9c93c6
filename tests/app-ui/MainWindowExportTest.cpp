// The main window's part in the export: the open recording's jolts marked on
// the position slider, J and Shift+J between them, and X opening the export
// dialog whose range the slider shows while it is open.

#include "MainWindowTestSupport.h"

#include "app/ui/ExportCommand.h"
#include "export/dialogs/CExportDlg.h"
#include "playback/player/CQorPlayer.h"

#include <QApplication>
#include <QTimer>

namespace
{

using namespace apptest;
using playback::CQorPlayer;

class MainWindowExport : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        m_window = Start();
        ASSERT_EQ(m_window->Outcome(), app::StartupOutcome::Running);
    }
    // Opens the first sample recording whose name holds `marker`, paused.
    void OpenPaused(const char *marker)
    {
        QString chosen;
        for (const QString &front : SampleFronts())
            if (front.contains(QLatin1String(marker)))
                chosen = front;
        ASSERT_FALSE(chosen.isEmpty());
        m_window->ListAndPlay(SampleFronts(), chosen);
        ASSERT_TRUE(WaitForState(*m_window, CQorPlayer::kStatePlaying));
        ASSERT_TRUE(Click(*m_window, "pause"));
        ASSERT_EQ(m_window->Player()->GetState(), CQorPlayer::kStatePaused);
    }
    std::int64_t Position() const { return m_window->Player()->GetPositionMs(); }

    std::unique_ptr<app::CVANTO900Dlg> m_window;
};

TEST_F(MainWindowExport, JoltsAreMarkedOnTheSliderAndJJumpsToThem)
{
    // The 3-s event recording: the hit from behind at 1.5 s.
    OpenPaused("_EF.MP4");
    controls::CBitmapSlider *slider = Slider(*m_window, "play_slider");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->Marks(), QList<int>{1500});
    ASSERT_LT(Position(), 1250);

    QTest::keyClick(m_window.get(), Qt::Key_J);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Position() == 1500; }, 3000)) << Position();
    QTest::keyClick(m_window.get(), Qt::Key_J);                    // no later jolt: it stays
    QTest::keyClick(m_window.get(), Qt::Key_J, Qt::ShiftModifier); // nor an earlier one
    QTest::qWait(200);
    EXPECT_EQ(Position(), 1500);

    // A recording without jolts clears the marks.
    OpenPaused("_NF.MP4");
    EXPECT_TRUE(slider->Marks().isEmpty());
}

TEST_F(MainWindowExport, XOpensTheExportDialogWhileTheSliderShowsItsRange)
{
    OpenPaused("_EF.MP4");
    controls::CBitmapSlider *slider = Slider(*m_window, "play_slider");
    ASSERT_NE(slider, nullptr);
    QPair<int, int> shown{-1, -1};
    bool opened = false;
    QTimer::singleShot(300, [&] {
        auto *dialog = qobject_cast<exporting::CExportDlg *>(QApplication::activeModalWidget());
        opened = dialog != nullptr;
        shown = slider->Highlight();
        if (dialog)
            dialog->OnCancel(); // nothing running: it closes
    });
    QTest::keyClick(m_window.get(), Qt::Key_X);
    EXPECT_TRUE(opened);
    EXPECT_EQ(shown, (QPair<int, int>{0, 3000})); // 1.5 s +- 10 s, within the recording
    EXPECT_EQ(slider->Highlight(), (QPair<int, int>{0, 0}));
    EXPECT_EQ(m_window->Player()->GetState(), CQorPlayer::kStatePaused);
}

} // namespace
