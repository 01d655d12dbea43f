// tests/harness/Keys.cpp: see Keys.h.
#include "harness/Keys.h"

namespace keys
{
namespace
{

// Sends real keyboard input to whichever window is in the foreground, so BringToFront has to
// succeed before Press. Press collects the whole stroke, built by KeyInput, and sends it in one
// call so that other input cannot come in between.
INPUT KeyInput(WORD key, bool up)
{
    INPUT input;
    ZeroMemory(&input, sizeof(input));
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, 0));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    // The keys of the navigation block are extended keys on a real keyboard.
    switch (key)
    {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT:
        input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
        break;
    default:
        break;
    }
    return input;
}

} // namespace

bool BringToFront(HWND window)
{
    if (GetForegroundWindow() != window)
        SetForegroundWindow(window);
    // The system may refuse the change, so the result is read back.
    return GetForegroundWindow() == window;
}

bool Press(WORD key, int modifiers)
{
    const WORD held[3] = {VK_CONTROL, VK_MENU, VK_SHIFT};
    // Room for the longest stroke: three modifiers down, the key down and up, three modifiers up.
    INPUT inputs[8];
    UINT count = 0;
    // Bit i stands for held[i], matching Ctrl 1, Alt 2 and Shift 4. Ctrl with Shift is 5 and makes
    // six events; the modifiers are released in reverse order.
    for (int i = 0; i < 3; ++i)
        if (modifiers & (1 << i))
            inputs[count++] = KeyInput(held[i], false);
    inputs[count++] = KeyInput(key, false);
    inputs[count++] = KeyInput(key, true);
    for (int i = 2; i >= 0; --i)
        if (modifiers & (1 << i))
            inputs[count++] = KeyInput(held[i], true);
    return SendInput(count, inputs, sizeof(INPUT)) == count;
}

} // namespace keys
