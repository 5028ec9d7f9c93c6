/*
 * Keeps the window's enlarged state in two flags and its ordinary geometry in m_normal. Restore
 * and the toggles all go through SetState, which notes the geometry, asks the window system for
 * the state and queues FitState to correct the size if needed. One event filter serves both the
 * window, for its edges and title bar, and the watched pictures, for full screen. The settings are
 * held by reference, so they must exist whenever Restore or Keep is called.
 */
#include "app/ui/WindowPlacement.h"

#include "app/WindowGeometry.h"
#include "skin/dialogs/CSkinDialog.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace app
{

namespace
{

// How far from its edge a frameless window takes hold of it.
constexpr int kEdgeGrip = 6;

// Expects at least one edge; none would give the vertical cursor. Top and left are both set or
// both unset on the falling diagonal, while top-right has only one of them and gets the other
// cursor.
Qt::CursorShape CursorFor(Qt::Edges edges)
{
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        // Top-left and bottom-right share one diagonal.
        const bool falling = bool(edges & Qt::LeftEdge) == bool(edges & Qt::TopEdge);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

} // namespace

WindowPlacement::WindowPlacement(skin::CSkinDialog &window, QString &geometry, quint32 &fullScreen,
                                 quint32 &maximized)
    : QObject(&window), m_window(window), m_geometry(geometry), m_fullScreen(fullScreen),
      m_maximized(maximized)
{
    m_window.installEventFilter(this);
}

WindowPlacement::~WindowPlacement() = default;

bool WindowPlacement::Resizable() const
{
    return m_window.WindowInfo().resizable;
}

void WindowPlacement::Restore()
{
    if (Resizable()) {
        if (const std::optional<QRect> stored = ParseWindowGeometry(m_geometry)) {
            // The centre decides which screen the window belongs to. It lies on none when, say,
            // that monitor has been unplugged, and the primary screen is used.
            const QScreen *screen = QGuiApplication::screenAt(stored->center());
            if (!screen)
                screen = QGuiApplication::primaryScreen();
            if (screen)
                m_window.setGeometry(
                    PlaceOnScreen(*stored, screen->availableGeometry(), m_window.minimumSize()));
        }
    }
    // Comes after the geometry is set, because SetState notes the current geometry as the one to
    // return to. It also runs for a fixed-size skin, which may be full screen but not maximised.
    SetState(m_fullScreen != 0, m_maximized != 0 && Resizable());
}

void WindowPlacement::Keep()
{
    m_fullScreen = m_fullScreenOn ? 1 : 0;
    m_maximized = m_maximizedOn ? 1 : 0;
    // An enlarged window stores the geometry it had before: 800 by 600 maximised to 1920 by 1040
    // is kept as 800 by 600. A fixed-size skin leaves the stored text untouched.
    if (Resizable())
        m_geometry = WindowGeometryText(Enlarged() && m_normal.isValid() ? m_normal : m_window.geometry());
}

bool WindowPlacement::Enlarged() const
{
    return m_fullScreenOn || m_maximizedOn;
}

void WindowPlacement::SetState(bool fullScreen, bool maximized)
{
    // Noted only when coming from the ordinary state; otherwise going from maximised to full
    // screen would overwrite it with the maximised size.
    if (!Enlarged())
        m_normal = m_window.geometry();
    m_fullScreenOn = fullScreen;
    m_maximizedOn = maximized;
    // The state is kept here, not read back from the window: without a
    // window manager the window system forgets it.
    Qt::WindowStates state = m_window.windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized);
    // Only one state is requested, full screen first. m_maximizedOn still remembers the other, so
    // leaving full screen returns to a maximised window.
    if (fullScreen)
        state |= Qt::WindowFullScreen;
    else if (maximized)
        state |= Qt::WindowMaximized;
    m_window.setWindowState(state);
    // A window manager sizes the window for its state; without one the
    // state is only a wish, and the window takes the screen (or its free
    // area) itself, and its own place again afterwards.
    QTimer::singleShot(0, this, [this] { FitState(); });
}

void WindowPlacement::FitState()
{
    const QScreen *screen = m_window.screen();
    if (!screen)
        return;
    // The flags are read when the queued call runs, so after two quick toggles both calls fit the
    // final state.
    QRect wanted = m_normal;
    if (m_fullScreenOn)
        wanted = screen->geometry();
    else if (m_maximizedOn)
        wanted = screen->availableGeometry();
    if (wanted.isValid() && m_window.geometry() != wanted)
        m_window.setGeometry(wanted);
}

void WindowPlacement::ToggleFullScreen()
{
    SetState(!m_fullScreenOn, m_maximizedOn);
}

bool WindowPlacement::LeaveFullScreen()
{
    if (!m_fullScreenOn)
        return false;
    SetState(false, m_maximizedOn);
    return true;
}

void WindowPlacement::ToggleMaximized()
{
    // In full screen the request is dropped, not saved for later.
    if (!Resizable() || m_fullScreenOn)
        return;
    SetState(false, !m_maximizedOn);
}

void WindowPlacement::WatchPicture(QWidget *picture)
{
    if (picture)
        picture->installEventFilter(this);
}

Qt::Edges WindowPlacement::EdgesAt(const QPoint &point) const
{
    Qt::Edges edges;
    if (!Resizable() || Enlarged())
        return edges;
    // With a width of 800, x from 0 to 5 is the left edge and 794 to 799 the right. The vertical
    // tests are independent, so a corner yields two edges.
    if (point.x() < kEdgeGrip)
        edges |= Qt::LeftEdge;
    if (point.x() >= m_window.width() - kEdgeGrip)
        edges |= Qt::RightEdge;
    if (point.y() < kEdgeGrip)
        edges |= Qt::TopEdge;
    if (point.y() >= m_window.height() - kEdgeGrip)
        edges |= Qt::BottomEdge;
    return edges;
}

bool WindowPlacement::HandleWindowMouse(QEvent *event)
{
    // The cast holds because eventFilter sends only the three mouse event types here.
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint at = mouse->position().toPoint();
    switch (event->type()) {
    case QEvent::MouseMove: {
        // Qt delivers moves without a pressed button only to a widget with mouse tracking on, so
        // the edge cursors depend on that. During a drag the cursor is left as it is.
        if (mouse->buttons() != Qt::NoButton)
            return false;
        const Qt::Edges edges = EdgesAt(at);
        if (edges) {
            m_window.setCursor(CursorFor(edges));
            // Remembers that the cursor was set here, so that it is unset once on leaving the edge
            // and not at every move.
            m_edgeCursor = true;
        } else if (m_edgeCursor) {
            m_window.unsetCursor();
            m_edgeCursor = false;
        }
        return false;
    }
    case QEvent::MouseButtonPress: {
        const Qt::Edges edges = EdgesAt(at);
        // windowHandle() is null until the native window exists. Below, the result of
        // startSystemResize decides whether the press is consumed or goes on to the window.
        if (mouse->button() != Qt::LeftButton || !edges || !m_window.windowHandle())
            return false;
        // The window system resizes; without one that can, the edge does nothing.
        return m_window.windowHandle()->startSystemResize(edges);
    }
    case QEvent::MouseButtonDblClick:
        if (mouse->button() == Qt::LeftButton && m_window.DragRect().contains(at)) {
            ToggleMaximized();
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool WindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_window) {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return HandleWindowMouse(event);
        default:
            return false;
        }
    }
    // Anything other than the window is a picture given to WatchPicture. A double-click with Ctrl
    // held is not taken and reaches the picture itself.
    if (event->type() == QEvent::MouseButtonDblClick) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && !(mouse->modifiers() & Qt::ControlModifier)) {
            ToggleFullScreen();
            return true;
        }
    }
    return false;
}

} // namespace app
