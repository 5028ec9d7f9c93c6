/*
 * Turns a key press into one command of the main window and supplies the text of the key list.
 * CommandForKey narrows the press in stages: modifier combinations first, then typed characters,
 * then keys that need Shift up, then keys that are looked up with or without Shift. Each stage
 * returns as soon as it decides, so the order of the stages matters. KeyListLines is separate
 * fixed text that has to be kept in step by hand.
 */
#include "app/KeyCommands.h"

namespace app
{

KeyCommand CommandForKey(int key, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    // The comparison is exact, so Ctrl+Shift+O does not match here and ends as None at the test
    // for leftover modifiers below.
    if (held == Qt::ControlModifier)
        return key == Qt::Key_O ? KeyCommand::OpenFolder : KeyCommand::None;
    if (held == Qt::AltModifier)
        return key == Qt::Key_Return || key == Qt::Key_Enter ? KeyCommand::FullScreen : KeyCommand::None;
    // Anything but Shift still held, such as Meta or Ctrl and Alt together, ends here, so the
    // switches below see plain or shifted keys only.
    if (held & ~Qt::ShiftModifier)
        return KeyCommand::None;
    const bool shift = held & Qt::ShiftModifier;
    switch (key) {
    // Typed characters: whichever modifier the keyboard needs for them.
    case Qt::Key_Question:
        return KeyCommand::KeyList;
    case Qt::Key_Period:
        return KeyCommand::FrameForward;
    case Qt::Key_Comma:
        return KeyCommand::FrameBack;
    case Qt::Key_BracketLeft:
        return KeyCommand::RateDown;
    case Qt::Key_BracketRight:
        return KeyCommand::RateUp;
    default:
        break;
    }
    // With Shift held these keys skip this switch, find no case in the last one either and give
    // None: Shift+M does nothing.
    if (!shift) {
        switch (key) {
        case Qt::Key_Up:
            return KeyCommand::VolumeUp;
        case Qt::Key_Down:
            return KeyCommand::VolumeDown;
        case Qt::Key_M:
            return KeyCommand::Mute;
        case Qt::Key_Backspace:
            return KeyCommand::RateNormal;
        case Qt::Key_F1:
            return KeyCommand::KeyList;
        case Qt::Key_F11:
        case Qt::Key_F:
            return KeyCommand::FullScreen;
        case Qt::Key_Escape:
            return KeyCommand::LeaveFullScreen;
        case Qt::Key_0:
            return KeyCommand::ZoomReset;
        default:
            break;
        }
    }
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

QStringList KeyListLines()
{
    // A tab parts the keys from their meaning in every line. Mouse actions are listed too, though
    // CommandForKey has no case for them.
    return {
        QStringLiteral("Space\tPlay or pause"),
        QStringLiteral(". and ,\tOne picture forward, back (paused)"),
        QStringLiteral("Left, Right\tBack, forward 1 second"),
        QStringLiteral("Shift+Left, Shift+Right\tBack, forward 10 seconds"),
        QStringLiteral("Page Up, Page Down\tPrevious, next recording"),
        QStringLiteral("J, Shift+J\tNext, previous jolt"),
        QStringLiteral("Up, Down\tVolume up, down"),
        QStringLiteral("M\tMute, or sound again"),
        QStringLiteral("[ and ]\tSlower, faster"),
        QStringLiteral("Backspace\tNormal speed"),
        QStringLiteral("F11, F, Alt+Enter, double-click a picture\tFull screen, or back"),
        QStringLiteral("Escape\tLeave full screen"),
        QStringLiteral("Wheel, drag on a picture\tZoom at the pointer, move the zoomed picture"),
        QStringLiteral("0, Ctrl+double-click\tThe whole picture again"),
        QStringLiteral("X\tExport this moment"),
        QStringLiteral("Ctrl+O\tOpen a folder of recordings"),
        QStringLiteral("F1, ?\tThis list"),
    };
}

} // namespace app
