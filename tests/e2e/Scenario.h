// tests/e2e/Scenario.h: a person at the setup: start it, wait for the wizard,
// click its buttons, read its pages and boxes.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "e2e/Pages.h"
#include "harness/Driver.h"

namespace e2e
{

// Generous ceilings for things that happen on their own; every wait polls.
const DWORD StartCeiling = 30000;   // the wizard or a box appears
const DWORD StepCeiling = 15000;    // a click is handled, a page is shown
const DWORD InstallCeiling = 40000; // the worker reports
const DWORD ExitCeiling = 30000;    // the process ends

// One run of Corvane_Setup.exe; ends the process if a failed test left it running.
class SetupRun
{
  public:
    SetupRun();
    ~SetupRun();
    SetupRun(const SetupRun&) = delete;
    SetupRun& operator=(const SetupRun&) = delete;

    driver::Process process;
    HWND wizard = NULL;
    Language language;
};

std::wstring SetupExePath();

::testing::AssertionResult StartSetup(SetupRun& run);
// The wizard window (a dialog with a Next button) appears; a box instead fails.
::testing::AssertionResult WaitForWizard(SetupRun& run);
// A message box of the setup (a dialog without the wizard's controls).
HWND WaitForMessageBox(SetupRun& run);

// The buttons, as a person clicks them: a disabled or hidden button cannot be clicked.
::testing::AssertionResult Next(SetupRun& run);
::testing::AssertionResult Back(SetupRun& run);
::testing::AssertionResult Cancel(SetupRun& run);
::testing::AssertionResult Close(SetupRun& run); // Next, reading "Close" on the last pages
::testing::AssertionResult Agree(SetupRun& run);
::testing::AssertionResult Disagree(SetupRun& run);

// The wizard's title shows `page` (the worker's result arrives on its own).
::testing::AssertionResult WaitForPage(SetupRun& run, int page, DWORD ceiling = StepCeiling);
// The page now shown matches its table.
::testing::AssertionResult ShowsPage(SetupRun& run, int page, Consent consent = NotGiven);

// From the start of the wizard on to `page` (Confirm at most), agreeing on the way.
::testing::AssertionResult GoToPage(SetupRun& run, int page);
// From the start of the wizard through the installation to its result page.
::testing::AssertionResult InstallUntil(SetupRun& run, int resultPage);
// From the start of the wizard through the installation to `resultPage` (Complete or
// Failed), which must match its table, and Close there.
::testing::AssertionResult InstallAndClose(SetupRun& run, int resultPage);
// A fresh setup, started, so walked and ended with the code its result page gives (0
// installed, 4 failed). `whileTheWizardShows` (may be empty) runs once the wizard is up.
::testing::AssertionResult InstallThrough(int resultPage,
                                          const std::function<void()>& whileTheWizardShows = {});

bool IsChecked(SetupRun& run, int id);
// The control of the wizard that holds the keyboard focus (NULL: none).
HWND FocusedControl(SetupRun& run);
std::wstring LicenceViewText(SetupRun& run);

// The exit code; -1 when the process did not end in time (it is then ended).
long WaitForExit(SetupRun& run);
// Whether the wizard window is still open (not ended).
bool WizardIsOpen(SetupRun& run);

} // namespace e2e
