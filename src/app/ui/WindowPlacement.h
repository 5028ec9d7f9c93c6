#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QtGlobal>

class QWidget;

namespace skin
{
class CSkinDialog;
}

namespace app
{

// The main window's size and place: full screen (toggled by F11 and by a
// double-click on a picture, left by Escape), maximised (a double-click on
// the title bar), resized by its edges (a frameless window has no frame to
// take hold of), and all of that kept for the next start in the settings
// fields it is given. Only a skin that lets its window grow gets the
// resizing and maximising; full screen shows any skin as it is.
class WindowPlacement : public QObject
{
    Q_OBJECT

public:
    // The fields are the bound settings, written by Keep and read by Restore.
    WindowPlacement(skin::CSkinDialog &window, QString &geometry, quint32 &fullScreen, quint32 &maximized);
    ~WindowPlacement() override;

    // Before the window first shows: where and how it was left.
    void Restore();
    // The window's state into the settings fields.
    void Keep();

    void ToggleFullScreen();
    bool IsFullScreen() const { return m_fullScreenOn; }
    // False when the window was not full screen.
    bool LeaveFullScreen();
    void ToggleMaximized();
    // A double-click on `picture` toggles full screen.
    void WatchPicture(QWidget *picture);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool Resizable() const;
    // Full screen or maximised.
    bool Enlarged() const;
    void SetState(bool fullScreen, bool maximized);
    // The window's geometry for its state, where no window manager gave it.
    void FitState();
    // The window edges under a point of the window; none in its middle.
    Qt::Edges EdgesAt(const QPoint &point) const;
    bool HandleWindowMouse(QEvent *event);

    skin::CSkinDialog &m_window;
    QString &m_geometry;
    quint32 &m_fullScreen;
    quint32 &m_maximized;
    bool m_edgeCursor = false;
    QRect m_normal; // the geometry out of full screen and maximised
    bool m_fullScreenOn = false;
    bool m_maximizedOn = false;
};

} // namespace app
