// The main window's dialogs: the folder dialog that an empty list's "play"
// opens, and the map window that "map_zoom" shows and its "close" hides.
#include "MainWindowTestSupport.h"

#include "drivingdata/dialogs/CMapDlg.h"
#include "drivingdata/map/CMapCtrl.h"
#include "recordings/dialogs/BrowseForFolder.h"
#include "recordings/dialogs/COpenDlg.h"
#include "reports/commands/CommandUi.h"

#include <QApplication>
#include <QTimer>

namespace
{

using namespace apptest;
using playback::CQorPlayer;

class MainWindowDialogs : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        m_window = Start();
        ASSERT_EQ(m_window->Outcome(), app::StartupOutcome::Running);
    }

    std::unique_ptr<app::CVANTO900Dlg> m_window;
};

// Clicks the named image button of the modal dialog that is up next, once
// its list (when it has one) shows rows: the folder dialog scans the folder
// its picker gave after it is up.
void PressInNextDialog(const char *button, QStringList *seen, bool waitForRows = false)
{
    QTimer::singleShot(10, [=] {
        auto *dialog = qobject_cast<skin::CSkinDialog *>(QApplication::activeModalWidget());
        auto *list = dialog
                         ? dialog->GetControlAs<controls::CSkinListCtrl>(skin::kKindListCtrl, u"file_list"_qs)
                         : nullptr;
        if (!dialog || (waitForRows && (!list || list->GetItemCount() == 0))) {
            PressInNextDialog(button, seen, waitForRows);
            return;
        }
        seen->append(QString::fromLatin1(dialog->metaObject()->className()));
        QWidget *control = dialog->GetControl(skin::kKindImgButton, QString::fromLatin1(button));
        if (control)
            QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
        else
            dialog->reject();
    });
}

TEST_F(MainWindowDialogs, PlayWithAnEmptyListOpensTheFolderDialog)
{
    QStringList pickedFrom;
    recordings::ScopedFolderPickerHook picker([&](QWidget *, const QString &, const QString &initial) {
        pickedFrom.append(initial);
        return RecordFolder();
    });
    QStringList seen;
    PressInNextDialog("play", &seen, true);
    ASSERT_TRUE(Click(*m_window, "play"));
    EXPECT_EQ(seen, QStringList{u"recordings::COpenDlg"_qs});
    EXPECT_EQ(pickedFrom.size(), 1);
    // The chosen folder became the last folder, and its recordings play.
    EXPECT_EQ(m_window->LastFolder(), RecordFolder());
    EXPECT_EQ(List(*m_window)->GetItemCount(), 5);
    EXPECT_EQ(m_window->Catalogue(), SampleFronts());
    ASSERT_TRUE(WaitForState(*m_window, CQorPlayer::kStatePlaying));
    EXPECT_EQ(List(*m_window)->GetMarkedRow(), 0);
}

TEST_F(MainWindowDialogs, ClosingTheFolderDialogKeepsTheListButTakesTheFolder)
{
    m_window->ListAndPlay(SampleFronts());
    ASSERT_TRUE(WaitForState(*m_window, CQorPlayer::kStatePlaying));
    recordings::ScopedFolderPickerHook picker(
        [&](QWidget *, const QString &, const QString &) { return SampleFolder(); });
    QStringList seen;
    PressInNextDialog("close", &seen);
    ASSERT_TRUE(Click(*m_window, "open"));
    EXPECT_EQ(seen, QStringList{u"recordings::COpenDlg"_qs});
    EXPECT_EQ(m_window->LastFolder(), SampleFolder());
    EXPECT_EQ(List(*m_window)->GetItemCount(), 5);
    EXPECT_EQ(m_window->Player()->GetState(), CQorPlayer::kStatePlaying);
}

// Made for the first time while paused, the map window marks the moment the
// main window's map shows, though playback sends it no position.
TEST_F(MainWindowDialogs, TheMapWindowOpenedWhilePausedShowsTheMarker)
{
    m_window->ListAndPlay(SampleFronts());
    ASSERT_TRUE(WaitForState(*m_window, CQorPlayer::kStatePlaying));
    ASSERT_TRUE(Click(*m_window, "pause"));
    ASSERT_TRUE(WaitForState(*m_window, CQorPlayer::kStatePaused));
    ASSERT_TRUE(Click(*m_window, "list_map"));
    auto *own = m_window->GetControlAs<drivingdata::CMapCtrl>(skin::kKindMap, u"trace_map"_qs);
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return own->IsPageLoaded(); }, 10000));
    // The paused moment, as a seek's position gives it.
    Q_EMIT m_window->Player()->PositionChanged(2500);
    ASSERT_GT(own->LastSentIndex(), 0);
    ASSERT_TRUE(Click(*m_window, "map_zoom"));
    ASSERT_NE(m_window->MapWindow(), nullptr);
    drivingdata::CMapCtrl *big = m_window->MapWindow()->MapCtrl();
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return big->LastSentIndex() == own->CurrentIndex(); }, 20000))
        << big->LastSentIndex() << " " << own->CurrentIndex();
}

TEST_F(MainWindowDialogs, MapWindowFollowsAndItsCloseLeavesTheMapView)
{
    // A recording opened before the map window is made: its route reaches
    // the map window when it comes, as every later one does.
    m_window->ListAndPlay(SampleFronts());
    ASSERT_TRUE(WaitForState(*m_window, CQorPlayer::kStatePlaying));
    EXPECT_EQ(m_window->MapWindow(), nullptr);

    ASSERT_TRUE(Click(*m_window, "list_map"));
    ASSERT_TRUE(Click(*m_window, "map_zoom"));
    drivingdata::CMapDlg *mapWindow = m_window->MapWindow();
    ASSERT_NE(mapWindow, nullptr);
    drivingdata::CMapCtrl *big = mapWindow->MapCtrl();
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(big->Samples().isEmpty());
    EXPECT_TRUE(mapWindow->isVisible());
    EXPECT_TRUE(m_window->IsMapWindowShown());
    EXPECT_TRUE(IsShown(*m_window, skin::kKindListCtrl, "file_list")); // the main window shows its list

    // The player's keys work while the map window has the keyboard; its
    // Escape stays its own (it closes the map window, not the player).
    QApplication::setActiveWindow(mapWindow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return mapWindow->isActiveWindow(); }, 2000));
    QTest::keyClick(mapWindow, Qt::Key_Space);
    EXPECT_EQ(m_window->Player()->GetState(), CQorPlayer::kStatePaused);
    const std::int64_t at = m_window->Player()->GetPositionMs();
    QTest::keyClick(mapWindow, Qt::Key_Right);
    EXPECT_EQ(m_window->Player()->GetPositionMs(), at + 1000);
    QTest::keyClick(mapWindow, Qt::Key_Space);
    EXPECT_EQ(m_window->Player()->GetState(), CQorPlayer::kStatePlaying);
    QApplication::setActiveWindow(m_window.get());

    // The close button of the map window itself.
    QWidget *close = mapWindow->GetControl(skin::kKindImgButton, u"close"_qs);
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    EXPECT_FALSE(mapWindow->isVisible());
    EXPECT_FALSE(m_window->IsMapWindowShown());
    EXPECT_TRUE(IsShown(*m_window, skin::kKindMap, "trace_map"));
    EXPECT_TRUE(IsShown(*m_window, skin::kKindImgButton, "map_zoom"));
    EXPECT_FALSE(IsShown(*m_window, skin::kKindListCtrl, "file_list"));
    EXPECT_FALSE(IsShown(*m_window, skin::kKindImgButton, "del_file"));

    // "close" of the main window destroys the map window.
    QPointer<drivingdata::CMapDlg> watched(mapWindow);
    ASSERT_TRUE(Click(*m_window, "close"));
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(m_window->Player()->GetState(), CQorPlayer::kStateStopped);
    EXPECT_FALSE(m_window->Player()->isVisible());
}

// The map window and its page cost nothing until the user asks for them,
// online or not.
TEST_F(MainWindowTest, TheMapWindowIsMadeWhenFirstAskedFor)
{
    for (const bool online : {true, false}) {
        platform::InternetConnection::SetOverride(online);
        auto window = Start();
        ASSERT_EQ(window->Outcome(), app::StartupOutcome::Running);
        QTest::qWait(1500); // the main window's own map page comes meanwhile
        EXPECT_EQ(window->MapWindow(), nullptr) << online;
        ASSERT_TRUE(Click(*window, "list_map"));
        ASSERT_TRUE(Click(*window, "map_zoom"));
        ASSERT_NE(window->MapWindow(), nullptr) << online;
        EXPECT_TRUE(window->MapWindow()->isVisible());
    }
}

TEST_F(MainWindowDialogs, AboutBoxShowsTheVersion)
{
    QStringList seen;
    QString versionLine;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<skin::CSkinDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen.append(QString::fromLatin1(dialog->metaObject()->className()));
        if (QWidget *label = dialog->GetControl(skin::kKindStatic, u"version"_qs))
            versionLine = label->property("text").toString();
        dialog->reject();
    });
    ASSERT_TRUE(Click(*m_window, "about"));
    EXPECT_EQ(seen, QStringList{u"lock::CAboutDlg"_qs});
    EXPECT_TRUE(versionLine.contains(QStringLiteral(DASHPLAY_VERSION))) << versionLine.toStdString();
}

TEST_F(MainWindowDialogs, PhotoAndReportNeedARecordingOnScreen)
{
    for (const char *button : {"photo", "report"}) {
        m_boxes.shown.clear();
        ASSERT_TRUE(Click(*m_window, button)) << button;
        ASSERT_EQ(m_boxes.shown.size(), 1u) << button;
        EXPECT_EQ(m_boxes.shown[0].text, u"Play or pause a recording first."_qs) << button;
        EXPECT_EQ(m_boxes.shown[0].caption, u"dashplay"_qs) << button;
    }
}

// The save dialog's name is the user's choice, and the user may agree to
// replace what is there; still the open recording is never replaced by a
// picture.
TEST_F(MainWindowDialogs, PhotoNeverReplacesTheOpenRecording)
{
    struct ChooseRecording : reports::ICommandUi {
        QString path;
        QString GetSaveFileName(QWidget *, const QString &, const QString &) override { return path; }
        bool OpenFile(const QString &) override { return true; }
    } ui;
    ui.path = SampleFronts()[0];
    const reports::ScopedCommandUi scope(&ui);
    const QByteArray before = testsupport::ReadAll(ui.path);
    m_window->ListAndPlay(SampleFronts());
    ASSERT_TRUE(WaitForState(*m_window, CQorPlayer::kStatePlaying));
    m_boxes.shown.clear();
    m_boxes.answers = {skin::kIdYes}; // "... already exists. Do you want to replace it?"
    ASSERT_TRUE(Click(*m_window, "photo"));
    ASSERT_EQ(m_boxes.shown.size(), 2u);
    EXPECT_TRUE(m_boxes.shown[1].text.contains(u"is the same file as"_qs))
        << m_boxes.shown[1].text.toStdString();
    EXPECT_EQ(testsupport::ReadAll(ui.path), before);
}

} // namespace
