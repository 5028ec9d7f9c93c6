#pragma once

#include <Qt>

namespace app
{

// Commands of the main window's keyboard.
enum class KeyCommand {
    None,
    PlayPause,    // Space: pause while playing, play otherwise
    Back1,        // Left
    Forward1,     // Right
    Back10,       // Shift+Left
    Forward10,    // Shift+Right
    Previous,     // Page Up: the previous recording
    Next,         // Page Down: the next recording
    NextJolt,     // J: the next jolt of the recording
    PreviousJolt, // Shift+J: the previous jolt
    Export,       // X: the export dialog
};

// The command of a key press; None for any other key or with Ctrl, Alt or
// Meta held. The keypad flag is ignored.
KeyCommand CommandForKey(int key, Qt::KeyboardModifiers modifiers);

} // namespace app
