// tests/wizard/WizardFixture.h: the real wizard dialog, created in this process from
// the real template, and ways to look at its controls.
#pragma once

#include "startup/SetupState.h"
#include "wizard/InstallDouble.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wizard_test
{

// A folder of its own under the test's scratch folder (created, Windows path).
std::wstring ScratchSubfolder(const wchar_t* name);

// The state a setup run has when it opens the wizard: title, CurrentPage at
// PageWelcome, Riched20.dll loaded, WorkFolder as given.
void PrepareSetupState(const std::wstring& workFolder);

// Modeless, shown, messages handled.
HWND CreateWizard();
void DestroyWizard(HWND dialog);
void Pump();
// Clicks the way a user's click reaches the button, then lets the dialog settle.
void Click(HWND dialog, int id);

std::wstring Text(HWND dialog, int id);
struct ControlState
{
    std::wstring text;
    bool visible;
    bool enabled;
    bool operator==(const ControlState& o) const
    {
        return text == o.text && visible == o.visible && enabled == o.enabled;
    }
};
// Every control of the template, in id order, and the id of the focus (0 for none).
struct Snapshot
{
    std::vector<ControlState> controls;
    int focus;
    bool operator==(const Snapshot& o) const
    {
        return controls == o.controls && focus == o.focus;
    }
};
Snapshot Take(HWND dialog);
int FocusId(HWND dialog);

// Views the dialog in a fresh state for each test.
class WizardTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;
    HWND dialog = NULL;
};

} // namespace wizard_test
