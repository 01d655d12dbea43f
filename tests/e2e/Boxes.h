// tests/e2e/Boxes.h: which of the system's icons a message box shows.
#pragma once

#include <windows.h>

#include <string>

namespace e2e
{

// "error", "warning", "information" or "question": the system icon whose
// pixels the box's icon shows on the screen; "none" when none matches within
// `milliseconds` (the box may still be painting).
std::string ShownSystemIcon(HWND box, DWORD milliseconds);

} // namespace e2e
