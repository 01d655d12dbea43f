// tests/e2e/Pages.h: the wizard's six pages as the user must see them, and a
// reader that compares the live dialog with them control by control.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/Texts.h"

namespace e2e
{

enum Page
{
    Welcome = 1,
    License = 2,
    Confirm = 3,
    Installing = 4,
    Complete = 5,
    Failed = 6
};
const char* PageName(int page);

// On the licence page Next waits for consent.
enum Consent
{
    NotGiven,
    Given
};

enum State
{
    No,
    Yes,
    Either // the page does not fix it
};

struct ControlExpectation
{
    int id;
    const char* name;
    std::wstring text; // checked only when `checkText`
    bool checkText;
    State visible;
    State enabled;
};

// What `page` shows in `language`: every control of the dialog but the banner
// and the lines, with its text, visibility and enabled state.
std::vector<ControlExpectation> PageTable(int page, Language language, Consent consent);

// The page title the wizard shows on `page`, which tells the pages apart.
std::wstring PageTitle(int page, Language language);

// Compares the dialog's controls now with the table; lists every difference.
::testing::AssertionResult MatchesPageTable(HWND wizard, const std::vector<ControlExpectation>&);

} // namespace e2e
