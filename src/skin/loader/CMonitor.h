#pragma once

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace skin
{

// The monitor rectangle that skins place their root elements against:
// (0, 0, width, height) of the screen that holds the application's main
// window; while none is set, of the screen of the window that `near`
// belongs to (a dialog opened over the main window), else of the primary
// screen.
class CMonitor
{
public:
    static QRect MonitorRect(const QWidget *near = nullptr);

    // The application's main window (the player sets it once it exists);
    // nullptr clears it. Not owned.
    static void SetMainWindow(QWidget *window);
    static QWidget *MainWindow();

    // A fixed monitor size instead of the screen's (skin previews, tests);
    // an empty size goes back to the screen.
    static void SetOverrideSize(const QSize &size);
};

} // namespace skin
