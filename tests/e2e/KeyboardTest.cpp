// A person without a mouse: the keys pressed for real (input to the foreground window,
// never messages posted to it), through every page to an installed product, and the
// licence read to its end with PageDown.
#include "e2e/Outcome.h"
#include "e2e/Scenario.h"
#include "harness/Keys.h"

namespace e2e
{
namespace
{

const int IdCancel = 2, IdNext = 1004, IdLicence = 1005, IdAgree = 1007;

// Waits until `done` holds; false after the step ceiling.
template <typename Condition> bool WaitUntil(Condition done)
{
    DWORD start = GetTickCount();
    while (!done())
    {
        if (GetTickCount() - start >= StepCeiling)
            return false;
        Sleep(20);
    }
    return true;
}

::testing::AssertionResult Press(SetupRun& run, WORD key, int modifiers = keys::Plain)
{
    if (!keys::BringToFront(run.wizard))
        return ::testing::AssertionFailure() << "the wizard cannot be brought to the front";
    if (!keys::Press(key, modifiers))
        return ::testing::AssertionFailure()
               << "the key could not be sent (error " << GetLastError() << ")";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult FocusOn(SetupRun& run, int id)
{
    HWND control = GetDlgItem(run.wizard, id);
    if (WaitUntil([&] { return FocusedControl(run) == control; }))
        return ::testing::AssertionSuccess();
    HWND focus = FocusedControl(run);
    return ::testing::AssertionFailure()
           << "the focus is on control " << (focus != NULL ? GetDlgCtrlID(focus) : 0) << ", not on "
           << id;
}

TEST(Keyboard, InstallsWithTabEnterAndTheMnemonicsAlone)
{
    SetupRun setup;
    ASSERT_TRUE(StartSetup(setup));
    ASSERT_TRUE(WaitForWizard(setup));
    ASSERT_TRUE(FocusOn(setup, IdCancel));
    // Welcome: Tab passes the disabled Back; Enter presses Next.
    ASSERT_TRUE(Press(setup, VK_TAB));
    ASSERT_TRUE(FocusOn(setup, IdNext));
    ASSERT_TRUE(Press(setup, VK_RETURN));
    ASSERT_TRUE(WaitForPage(setup, License));
    // Licence: Alt+A agrees, Alt+N goes on.
    ASSERT_TRUE(Press(setup, 'A', keys::Alt));
    ASSERT_TRUE(WaitUntil([&] { return IsChecked(setup, IdAgree); })) << "Alt+A did not agree";
    ASSERT_TRUE(Press(setup, 'N', keys::Alt));
    ASSERT_TRUE(WaitForPage(setup, Confirm));
    // Confirmation: Alt+N installs.
    ASSERT_TRUE(Press(setup, 'N', keys::Alt));
    ASSERT_TRUE(WaitForPage(setup, Complete, InstallCeiling));
    // The completion page gives the focus to Close; Enter ends the setup.
    ASSERT_TRUE(FocusOn(setup, IdNext));
    ASSERT_TRUE(Press(setup, VK_RETURN));
    EXPECT_EQ(0, WaitForExit(setup));
    EXPECT_TRUE(InstalledFilesMatchInputs(setup.language));
}

// Whether the view shows the last character of the licence (the rich edit answers in
// the edit control's form when given a character index, across processes).
bool ShowsTheEnd(HWND view)
{
    LRESULT length = SendMessageW(view, WM_GETTEXTLENGTH, 0, 0);
    if (length <= 0)
        return false;
    LRESULT where = SendMessageW(view, EM_POSFROMCHAR, static_cast<WPARAM>(length - 1), 0);
    RECT client;
    GetClientRect(view, &client);
    int y = static_cast<short>(HIWORD(where));
    return y >= 0 && y < client.bottom;
}

TEST(Keyboard, ReadsTheLicenceToItsEndWithPageDown)
{
    SetupRun setup;
    ASSERT_TRUE(StartSetup(setup));
    ASSERT_TRUE(WaitForWizard(setup));
    ASSERT_TRUE(Press(setup, 'N', keys::Alt));
    ASSERT_TRUE(WaitForPage(setup, License));
    ASSERT_TRUE(FocusOn(setup, IdCancel));
    HWND view = GetDlgItem(setup.wizard, IdLicence);
    bool longer = !ShowsTheEnd(view);
    int presses = 0;
    while (!ShowsTheEnd(view) && presses < 50)
    {
        LRESULT before = SendMessageW(view, EM_GETFIRSTVISIBLELINE, 0, 0);
        ASSERT_TRUE(Press(setup, VK_NEXT));
        ASSERT_TRUE(
            WaitUntil([&] { return SendMessageW(view, EM_GETFIRSTVISIBLELINE, 0, 0) > before; }))
            << "PageDown did not scroll the licence";
        ++presses;
    }
    EXPECT_TRUE(ShowsTheEnd(view));
    EXPECT_TRUE(FocusOn(setup, IdCancel)) << "reading moved the focus";
    if (longer)
    {
        EXPECT_GT(presses, 0);
    }
    else
    {
        std::printf("the licence fits its view: nothing to scroll in this language\n");
    }
    ASSERT_TRUE(Press(setup, VK_ESCAPE));
    EXPECT_EQ(1, WaitForExit(setup)) << "cancelled";
}

} // namespace
} // namespace e2e
