// tests/e2e/Boxes.h: which of the system's icons a message box shows, and the box a
// setup refuses to run with.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "e2e/Scenario.h"

namespace e2e
{

// "error", "warning", "information" or "question": the system icon whose
// pixels the box's icon shows on the screen; "none" when none matches within
// `milliseconds` (the box may still be painting).
std::string ShownSystemIcon(HWND box, DWORD milliseconds);

// The box a refusing setup shows: the product's name as its caption, string `textId`, the
// error icon. `whileShown` (may be empty) runs before OK is clicked on it.
::testing::AssertionResult AnswerRefusal(SetupRun& run, int textId,
                                         const std::function<void()>& whileShown = {});

} // namespace e2e
