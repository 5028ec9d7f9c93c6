/*
 * Works out the rectangle that root elements are aligned to, from one process-wide state that the
 * setters change. MonitorRect asks in a fixed order: override size, main window's screen, screen
 * of the given widget, primary screen.
 */
#include "skin/loader/CMonitor.h"

#include <QGuiApplication>
#include <QScreen>

namespace skin
{

namespace
{

// QPointer turns null when the main window is destroyed, so MonitorRect then falls back to `near`
// instead of using a dead widget.
struct MonitorState {
    QPointer<QWidget> mainWindow;
    QSize overrideSize;
};

MonitorState &State()
{
    static MonitorState state;
    return state;
}

} // namespace

QRect CMonitor::MonitorRect(const QWidget *near)
{
    const MonitorState &state = State();
    // QSize counts as empty when either side is zero or less, so 800 x 0 sets no override, nor
    // does the default size.
    if (!state.overrideSize.isEmpty())
        return QRect(QPoint(0, 0), state.overrideSize);
    const QWidget *window = state.mainWindow ? state.mainWindow.data() : near;
    QScreen *screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Only the screen's size is kept: a 1280 x 1024 screen at (1920, 0) gives (0, 0, 1280, 1024).
    // With no screen at all the rectangle is null.
    return screen ? QRect(QPoint(0, 0), screen->geometry().size()) : QRect();
}

void CMonitor::SetMainWindow(QWidget *window)
{
    State().mainWindow = window;
}

QWidget *CMonitor::MainWindow()
{
    return State().mainWindow;
}

void CMonitor::SetOverrideSize(const QSize &size)
{
    State().overrideSize = size;
}

} // namespace skin
