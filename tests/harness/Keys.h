// tests/harness/Keys.h: keys pressed as a person presses them: real input, through the
// system's input queue to the foreground window's focus, never posted to a window.
#pragma once

#include <windows.h>

namespace keys
{

enum Modifier
{
    Plain = 0,
    Ctrl = 1,
    Alt = 2,
    Shift = 4
};

// Makes `window` the foreground window; false when the system would not.
bool BringToFront(HWND window);
// Presses and releases `key` with the modifiers held around it; false when the input
// could not be sent.
bool Press(WORD key, int modifiers = Plain);

} // namespace keys
