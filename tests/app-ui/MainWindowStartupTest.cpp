// The main window's start-up with the shipped description and skin.
#include "MainWindowTestSupport.h"

#include "controls/CSkinListCtrl.h"
#include "skin/widgets/ControlKind.h"

namespace
{

using apptest::MainWindowTest;

TEST_F(MainWindowTest, StartsWithTheShippedSkin)
{
    auto window = Start();
    ASSERT_EQ(window->Outcome(), app::StartupOutcome::Running) << m_boxes.Texts().join(u'|').toStdString();
    EXPECT_TRUE(m_boxes.shown.empty()) << m_boxes.Texts().join(u'|').toStdString();
    EXPECT_NE(window->Player(), nullptr);
    window->grab().save(QStringLiteral("/tmp/app-start.png"));
}

TEST_F(MainWindowTest, ListsAndPlaysAFolder)
{
    auto window = Start();
    ASSERT_EQ(window->Outcome(), app::StartupOutcome::Running);
    EXPECT_TRUE(window->ListFolderAndPlay(apptest::RecordFolder()));
    ASSERT_TRUE(WaitForState(*window, playback::CQorPlayer::kStatePlaying));
    QTest::qWait(1500);
    window->grab().save(QStringLiteral("/tmp/app-play.png"));
}

} // namespace
