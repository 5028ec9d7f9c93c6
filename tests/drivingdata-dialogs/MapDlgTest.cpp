// The map window: created hidden with its own route map, and every way of
// closing it hides it and tells the main window once.
#include "SkinDialogDriver.h"

#include "TestSupport.h"
#include "drivingdata/dialogs/CMapDlg.h"
#include "drivingdata/map/CMapCtrl.h"

#include <QSignalSpy>
#include <QWindow>

using namespace skin;
using namespace skindriver;
using drivingdata::CMapDlg;

namespace
{

// The map begins at y 30 and the button ends at y 24, so the map does not cover it and clicks
// reach "close". The 400 by 300 of the skin is the size expected of the dialog.
const QString kSkin = QStringLiteral(R"(<skin width="400" height="300">
    <control name="trace_map" type="map" x="0" y="30" width="400" height="270" visible="true"/>
    <control name="close" x="360" y="0" width="40" height="24" visible="true"/></skin>)");

// The skin is registered once for the whole suite, while the recorder is a member, so each test
// gets a new one.
class MapDlg : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { PutSkin(QStringLiteral("t_map.xml"), kSkin); }
    MessageRecorder messages;
};

TEST_F(MapDlg, CreatedHiddenWithItsOwnMap)
{
    CMapDlg dialog(QStringLiteral("t_map.xml"));
    ASSERT_TRUE(dialog.Create());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.isWindow());
    ASSERT_NE(dialog.MapCtrl(), nullptr);
    // window() climbs to the top-level widget, so this shows that the map sits inside this dialog
    // and is not a window of its own.
    EXPECT_EQ(dialog.MapCtrl()->window(), &dialog);
    EXPECT_EQ(dialog.size(), QSize(400, 300));
}

TEST_F(MapDlg, OfAMainWindowItIsAToolWindowKeptAboveIt)
{
    QWidget main;
    main.resize(640, 480);
    // The main window has to be on screen first: windowHandle() is null until a native window
    // exists, and the dialog is placed relative to this one.
    main.show();
    CMapDlg dialog(QStringLiteral("t_map.xml"), &main);
    ASSERT_TRUE(dialog.Create());
    EXPECT_TRUE(dialog.isWindow());
    EXPECT_EQ(dialog.windowType(), Qt::Tool);
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_NE(dialog.windowHandle(), nullptr);
    // The transient parent is what makes the window system keep the dialog above the main window.
    EXPECT_EQ(dialog.windowHandle()->transientParent(), main.windowHandle());
    // Opened over the middle of the main window.
    EXPECT_LE((dialog.geometry().center() - main.geometry().center()).manhattanLength(), 4);
}

TEST_F(MapDlg, EveryWayOfClosingHidesItAndTellsTheMainWindowOnce)
{
    struct Way {
        const char *what;
        std::function<void(CMapDlg &)> close;
    };
    const Way ways[] = {
        {"close button", [](CMapDlg &d) { Click(d, QStringLiteral("close")); }},
        {"escape", [](CMapDlg &d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"window system", [](CMapDlg &d) { d.close(); }},
    };
    CMapDlg dialog(QStringLiteral("t_map.xml"));
    ASSERT_TRUE(dialog.Create());
    QSignalSpy closed(&dialog, &CMapDlg::Closed);
    // One dialog goes through all the ways in turn, so each way must leave it in a state from
    // which it can be shown again. The spy is emptied in every round, which makes the count below
    // belong to one close.
    for (const Way &way : ways) {
        // Shown and closed any number of times.
        closed.clear();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog)) << way.what;
        way.close(dialog);
        EXPECT_FALSE(dialog.isVisible()) << way.what;
        // Hiding and closing can lead into one another, so a count of two would mean that one
        // close was reported twice.
        EXPECT_EQ(closed.count(), 1) << way.what;
    }
}

TEST_F(MapDlg, MissingSkinShowsTheInstallationMessageAndNeverReportsAClose)
{
    CMapDlg dialog(QStringLiteral("nowhere.xml"));
    // Connected before Create(), so a signal sent during the failed creation would be counted too.
    QSignalSpy closed(&dialog, &CMapDlg::Closed);
    EXPECT_FALSE(dialog.Create());
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text,
              QStringLiteral("Fail to load skin xml file.\nReinstall program, please."));
    EXPECT_EQ(messages.messages[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(messages.messages[0].flags, unsigned(kMbOk | kMbIconError));
    QTest::qWait(0); // the queued close
    // Looked at after the event loop has run once, because the close is queued and would not have
    // happened when Create() returned.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(dialog.MapCtrl(), nullptr);
}

TEST_F(MapDlg, ShippedSkin)
{
    // The pack has to be loaded before Create(), which looks for map.xml.
    ASSERT_TRUE(LoadSkinPack(testsupport::BinPath(QStringLiteral("default.qor"))));
    CMapDlg dialog(QStringLiteral("map.xml"));
    ASSERT_TRUE(dialog.Create());
    drivingdata::CMapCtrl *map = dialog.MapCtrl();
    ASSERT_NE(map, nullptr);
    // The flag is on without this test setting it. With it on, ResetTrack() also clears the
    // drawing in the page.
    EXPECT_TRUE(map->IsDrawLine());
    QSignalSpy closed(&dialog, &CMapDlg::Closed);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    SaveShot(dialog, "map-shipped");
    Click(dialog, QStringLiteral("close"));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(closed.count(), 1);
    // A skin that could not be loaded would have left its message here.
    EXPECT_TRUE(messages.messages.empty());
}

} // namespace
