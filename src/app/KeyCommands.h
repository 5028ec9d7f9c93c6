#pragma once

#include <QStringList>
#include <Qt>

namespace app
{

// Commands of the main window's keyboard.
enum class KeyCommand {
    None,
    PlayPause,       // Space: pause while playing, play otherwise
    Back1,           // Left
    Forward1,        // Right
    Back10,          // Shift+Left
    Forward10,       // Shift+Right
    Previous,        // Page Up: the previous recording
    Next,            // Page Down: the next recording
    NextJolt,        // J: the next jolt of the recording
    PreviousJolt,    // Shift+J: the previous jolt
    Export,          // X: the export dialog
    FrameForward,    // .: pause, one picture forward
    FrameBack,       // ,: pause, one picture back
    VolumeUp,        // Up
    VolumeDown,      // Down
    Mute,            // M: mute, or the volume as it was
    RateDown,        // [: a step slower
    RateUp,          // ]: a step faster
    RateNormal,      // Backspace: normal speed
    KeyList,         // F1 or ?: the list of keys
    OpenFolder,      // Ctrl+O: the folder dialog
    FullScreen,      // F11, F or Alt+Enter: full screen, or back
    LeaveFullScreen, // Escape
    ZoomReset,       // 0: the whole picture again
};

// One line a key, "KEYS<TAB>WHAT", for the list of keys the user sees.
QStringList KeyListLines();

// The command of a key press; None for any other key or with Ctrl, Alt or
// Meta held (but Ctrl+O and Alt+Enter). The keypad flag is ignored.
KeyCommand CommandForKey(int key, Qt::KeyboardModifiers modifiers);

} // namespace app
