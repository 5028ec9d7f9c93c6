// The application's run of the main window: the event loop until "close",
// the map window beside it taking the mouse, and a start-up whose password
// dialog closes before the main window shows.
#include "MainWindowTestSupport.h"

#include "app/ui/CVANTO900App.h"
#include "drivingdata/dialogs/CMapDlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWindow>

namespace
{

using namespace apptest;

// Clicks a control through its top-level window, as the window system
// delivers a click: a window that a modal one blocks does not get it.
void ClickThroughWindow(QWidget *control)
{
    QWidget *top = control->window();
    const QPoint at = control->mapTo(top, control->rect().center());
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, at);
}

TEST_F(MainWindowTest, RunEndsWithCloseAndLeavesTheMapWindowUsable)
{
    app::CVANTO900Dlg window(ShippedFiles());
    window.SetPasswordPrompts(std::make_unique<Unlocked>());
    bool mapClosed = false;
    bool modalSeen = true;
    QTimer::singleShot(0, [&] {
        modalSeen = QApplication::activeModalWidget() != nullptr;
        ASSERT_TRUE(Click(window, "map_zoom") || (Click(window, "list_map") && Click(window, "map_zoom")));
        drivingdata::CMapDlg *map = window.MapWindow();
        ASSERT_NE(map, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(map));
        QObject::connect(map, &drivingdata::CMapDlg::Closed, [&] { mapClosed = true; });
        ClickThroughWindow(map->GetControl(skin::kKindImgButton, u"close"_qs));
        ClickThroughWindow(window.GetControl(skin::kKindImgButton, u"close"_qs));
    });
    EXPECT_EQ(app::CVANTO900App::RunWindow(window), 0);
    EXPECT_FALSE(modalSeen);
    EXPECT_TRUE(mapClosed);
    EXPECT_EQ(window.result(), int(skin::kIdOk));
}

TEST_F(MainWindowTest, RunSurvivesThePasswordDialogClosingFirst)
{
    // With the toolkit's default, closing the only window (the password
    // dialog) would end every event loop, the main window's too.
    QApplication::setQuitOnLastWindowClosed(true);
    app::MainWindowOptions options = ShippedFiles();
    app::CVANTO900Dlg window(options);
    bool shown = false;
    QTimer::singleShot(50, [&] {
        // The first-password dialog of the skin, answered as a user would.
        auto *dialog = qobject_cast<skin::CSkinDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        for (const char *box : {"n_pw", "c_pw"}) {
            auto *edit = dialog->GetControl(skin::kKindEditBox, QString::fromLatin1(box));
            ASSERT_NE(edit, nullptr);
            QTest::keyClicks(edit->focusProxy() ? edit->focusProxy() : edit, u"pw"_qs);
        }
        QWidget *ok = dialog->GetControl(skin::kKindImgButton, u"ok"_qs);
        QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
        // The password is hashed beside the dialog: the main window shows
        // once it is done.
        auto *waiting = new QTimer(&window);
        auto *since = new QElapsedTimer;
        since->start();
        QObject::connect(waiting, &QTimer::timeout, [&, waiting, since] {
            if (!window.isVisible() && since->elapsed() < 10000)
                return;
            waiting->stop();
            delete since;
            shown = window.isVisible();
            Click(window, "close");
        });
        waiting->start(20);
    });
    EXPECT_EQ(app::CVANTO900App::RunWindow(window), 0);
    EXPECT_TRUE(shown);
    EXPECT_EQ(window.Outcome(), app::StartupOutcome::Running);
}

TEST_F(MainWindowTest, RunReportsABrokenInstallation)
{
    app::MainWindowOptions options = ShippedFiles();
    options.descriptionPath = u"/nonexistent/dashplay.xml"_qs;
    app::CVANTO900Dlg window(options);
    EXPECT_EQ(app::CVANTO900App::RunWindow(window), 1);
    EXPECT_EQ(m_boxes.shown.size(), 1u);
}

} // namespace
