#include "app/ui/KeyRouter.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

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
    // Space and the arrows are the player's: a button that had the keyboard
    // would press itself on Space.
    for (QAbstractButton *button : m_window.findChildren<QAbstractButton *>())
        button->setFocusPolicy(Qt::NoFocus);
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

void KeyRouter::ReturnKeyboardSoon()
{
    if (m_returnPending)
        return;
    m_returnPending = true;
    QTimer::singleShot(0, this, [this] {
        m_returnPending = false;
        ReturnKeyboard();
    });
}

void KeyRouter::ReturnKeyboard()
{
    if (!m_started || !m_window.isVisible() || m_window.isMinimized() || QApplication::activeModalWidget())
        return;
    const QWidget *active = QApplication::activeWindow();
    if (active && active != &m_window && active->isVisible())
        return; // the user went to another window of ours (the map window)
    m_window.activateWindow();
    m_window.raise();
    if (!m_window.focusWidget())
        m_window.setFocus(Qt::OtherFocusReason);
}

bool KeyRouter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide) {
        const auto *widget = qobject_cast<const QWidget *>(watched);
        if (widget && widget->isWindow() && widget != &m_window && qobject_cast<const QDialog *>(widget))
            ReturnKeyboardSoon();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const QWidget *window = OurWindow(qobject_cast<const QWidget *>(watched));
    if (!window)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (IsEscapeOrEnter(key->key())) {
        if (window != &m_window)
            return false;
        // Neither closes the main window nor presses a button; Escape leaves
        // full screen, Alt+Enter enters it.
        const KeyCommand command = CommandForKey(key->key(), key->modifiers());
        if (command != KeyCommand::None)
            m_run(command);
        return true;
    }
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
        if (const KeyCommand command = CommandForKey(event->key(), event->modifiers());
            command != KeyCommand::None)
            m_run(command);
        event->accept();
        return true;
    }
    return m_run(CommandForKey(event->key(), event->modifiers()));
}

} // namespace app
