/*
 * Filters key presses for the whole application and turns those meant for the main window or its
 * companion into commands for the runner. The filter sees a key before the widget does: returning
 * true swallows it, returning false lets it travel on. HandleKeyPress() is a second way in, for a
 * key already delivered to the window, and makes no test of the focus.
 */
#include "app/ui/KeyRouter.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace app
{

namespace
{

// Widgets that take typed text: the keyboard's commands leave them alone.
bool TakesText(const QWidget *widget)
{
    if (!widget)
        return false;
    if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget) ||
        qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget))
        return true;
    // A combo box with a fixed list takes no typing, so its keys, the arrows included, can still
    // run commands.
    const auto *combo = qobject_cast<const QComboBox *>(widget);
    return combo && combo->isEditable();
}

// Keys a list keeps for moving its current row. Page Up and Page Down are
// not among them: they open the previous and next recording everywhere.
bool IsListNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

bool IsEscapeOrEnter(int key)
{
    return key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

KeyRouter::KeyRouter(QWidget &window, Runner run, QObject *parent)
    : QObject(parent), m_window(window), m_run(std::move(run))
{
}

KeyRouter::~KeyRouter()
{
    Stop();
}

void KeyRouter::Start()
{
    if (m_started)
        return;
    m_started = true;
    qApp->installEventFilter(this);
}

void KeyRouter::Stop()
{
    if (!m_started)
        return;
    m_started = false;
    qApp->removeEventFilter(this);
}

const QWidget *KeyRouter::OurWindow(const QWidget *widget) const
{
    if (!widget)
        return nullptr;
    const QWidget *window = widget->window();
    if (window != &m_window && (!m_companion || window != m_companion.data()))
        return nullptr;
    // A key sent to a window that is not the active one runs no command.
    return window->isActiveWindow() ? window : nullptr;
}

bool KeyRouter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    // Qt delivers a key press to the QWindow before the widget, and this filter sees both. The
    // cast gives null for the first, so the key is judged when it reaches the widget.
    const QWidget *window = OurWindow(qobject_cast<const QWidget *>(watched));
    if (!window)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // Tested before the focus, so even an edit box in the main window does not get these keys; in
    // the companion, false passes them on.
    if (IsEscapeOrEnter(key->key()))
        return window == &m_window; // neither closes the main window nor presses a button
    const QWidget *focus = QApplication::focusWidget();
    if (TakesText(focus))
        return false;
    if (qobject_cast<const QAbstractItemView *>(focus) && IsListNavigationKey(key->key()))
        return false;
    return m_run(CommandForKey(key->key(), key->modifiers()));
}

bool KeyRouter::HandleKeyPress(QKeyEvent *event)
{
    if (IsEscapeOrEnter(event->key())) {
        event->accept();
        return true;
    }
    return m_run(CommandForKey(event->key(), event->modifiers()));
}

} // namespace app
