#pragma once

#include "app/KeyCommands.h"

#include <QObject>

#include <functional>

class QKeyEvent;
class QWidget;

namespace app
{

// The main window's keyboard: Space, the arrows and Page Up/Page Down run
// their commands (KeyCommands) whichever of the main window's controls has
// the keyboard, except where a control needs the key for itself: an edit
// box keeps every key, a list the keys that move its current row. Escape and
// Enter do nothing in the main window (neither closes it nor presses a
// button).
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
    // A key press that reached the main window itself; true when taken.
    bool HandleKeyPress(QKeyEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool IsOurs(const QWidget *widget) const;

    QWidget &m_window;
    Runner m_run;
    bool m_started = false;
};

} // namespace app
