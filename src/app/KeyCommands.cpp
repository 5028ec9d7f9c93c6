/*
 * Maps a key and its modifiers to a command without keeping state. Shift either selects a variant,
 * as with the arrows and J, or cancels the command.
 */
#include "app/KeyCommands.h"

namespace app
{

KeyCommand CommandForKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Dropped first, so that a keypad arrow is not rejected as a modified key below.
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    // Shift together with another modifier, such as Ctrl+Shift+J, gives None too.
    if (held & ~Qt::ShiftModifier)
        return KeyCommand::None;
    const bool shift = held & Qt::ShiftModifier;
    switch (key) {
    case Qt::Key_Space:
        return shift ? KeyCommand::None : KeyCommand::PlayPause;
    case Qt::Key_Left:
        return shift ? KeyCommand::Back10 : KeyCommand::Back1;
    case Qt::Key_Right:
        return shift ? KeyCommand::Forward10 : KeyCommand::Forward1;
    case Qt::Key_PageUp:
        return shift ? KeyCommand::None : KeyCommand::Previous;
    case Qt::Key_PageDown:
        return shift ? KeyCommand::None : KeyCommand::Next;
    case Qt::Key_J:
        return shift ? KeyCommand::PreviousJolt : KeyCommand::NextJolt;
    case Qt::Key_X:
        return shift ? KeyCommand::None : KeyCommand::Export;
    default:
        return KeyCommand::None;
    }
}

} // namespace app
