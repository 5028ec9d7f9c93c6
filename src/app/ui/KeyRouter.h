#pragma once

#include "app/KeyCommands.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;
class QWidget;

namespace app
{

// The main window's keyboard: Space, the arrows and Page Up/Page Down run
// their commands (KeyCommands) whichever of the main window's controls has
// the keyboard, except where a control needs the key for itself: an edit
// box keeps every key, a list the arrows up and down, Home and End (Page Up
// and Page Down open recordings even there). Escape and Enter do nothing in
// the main window (neither closes it nor presses a button). The commands
// also run while a companion window (the map window) has the keyboard; its
// Escape and Enter stay its own; Escape in the main window leaves full
// screen. The buttons of the main window never take the keyboard, and when a
// dialog closes the keyboard comes back to the main window, with or without a
// window manager to give it back.
class KeyRouter : public QObject
{
    Q_OBJECT

public:
    // `run` runs a command and says whether it took the key.
    using Runner = std::function<bool(KeyCommand)>;

    KeyRouter(QWidget &window, Runner run, QObject *parent = nullptr);
    ~KeyRouter() override;

    // Watches the application's key presses until Stop().
    void Start();
    void Stop();
    // A window whose keys count as the main window's (the map window).
    void SetCompanion(QWidget *window) { m_companion = window; }
    // A key press that reached the main window itself; true when taken.
    bool HandleKeyPress(QKeyEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The active window `widget` lies in, when that is the main window or
    // its companion; else null.
    const QWidget *OurWindow(const QWidget *widget) const;
    // After a dialog closed: the main window takes the keyboard again, unless
    // another dialog is still open.
    void ReturnKeyboardSoon();
    void ReturnKeyboard();

    QWidget &m_window;
    Runner m_run;
    QPointer<QWidget> m_companion;
    bool m_started = false;
    bool m_returnPending = false;
};

} // namespace app
