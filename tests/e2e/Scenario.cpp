// tests/e2e/Scenario.cpp: see Scenario.h.
#include "e2e/Scenario.h"

#include "common/Constants.h"

#include <vector>

namespace e2e
{

// The language is taken once per run, so each page title and the Close caption of this run are
// compared in the same language.
SetupRun::SetupRun() : language(ExpectedLanguage()) {}

// Covers a test that returns early from a failed ASSERT: the setup must not live on into the next
// test. A process that was never started holds no handle, and nothing is done for it.
SetupRun::~SetupRun()
{
    if (process.process.IsHeld())
    {
        // A wait of zero only asks whether the process has ended. One that has ended needs nothing
        // but its handles closed.
        if (WaitForSingleObject(process.process.Get(), 0) == WAIT_TIMEOUT)
            driver::WaitForExit(process, 0); // ends our own process by its handle
        driver::Close(process);
    }
}

std::wstring SetupExePath()
{
    return driver::PathFromEnvironment(L"CORVANE_SETUP_EXE");
}

::testing::AssertionResult StartSetup(SetupRun& run)
{
    std::wstring path = SetupExePath();
    run.process = driver::Start(path);
    if (!run.process.process.IsHeld())
        return ::testing::AssertionFailure()
               << "cannot start " << driver::Narrow(path) << " (error " << GetLastError() << ")";
    return ::testing::AssertionSuccess();
}

namespace
{

// The wizard and message boxes are both dialogs of class #32770, so the class cannot tell them
// apart. The pair of controls does: 1004 is the Next button and 1001 the page title.
bool IsWizardWindow(HWND window)
{
    return GetDlgItem(window, 1004) != NULL && GetDlgItem(window, 1001) != NULL;
}

// Gives the caption and text of each box the process shows, for failure messages. The result is
// empty when there is none, and WaitForWizard relies on that to tell whether a box is up.
std::string DescribeBoxes(DWORD processId)
{
    std::string text;
    for (HWND window : driver::ProcessWindows(processId, L"#32770"))
    {
        if (IsWizardWindow(window))
            continue;
        driver::MessageBoxView box = driver::ReadMessageBox(window);
        text +=
            " [box \"" + driver::Narrow(box.caption) + "\": \"" + driver::Narrow(box.text) + "\"]";
    }
    return text;
}

::testing::AssertionResult ClickButton(SetupRun& run, int id, const char* name)
{
    if (run.wizard == NULL)
        return ::testing::AssertionFailure() << "no wizard to click " << name << " in";
    HWND button = GetDlgItem(run.wizard, id);
    if (button == NULL)
        return ::testing::AssertionFailure() << "the wizard has no " << name << " button";
    // Reads the button's own style bit. IsWindowVisible would also ask about the parent windows,
    // and so report a hidden wizard as a hidden button.
    if ((GetWindowLongW(button, GWL_STYLE) & WS_VISIBLE) == 0)
        return ::testing::AssertionFailure() << name << " is hidden: a person cannot click it";
    if (!IsWindowEnabled(button))
        return ::testing::AssertionFailure() << name << " is disabled: a person cannot click it";
    if (!driver::ClickAndWait(run.wizard, id, StepCeiling))
        return ::testing::AssertionFailure() << "the wizard did not handle the click on " << name
                                             << DescribeBoxes(run.process.id);
    return ::testing::AssertionSuccess();
}

} // namespace

::testing::AssertionResult WaitForWizard(SetupRun& run)
{
    // The elapsed time is an unsigned difference, so it stays right when the tick count wraps:
    // from 0xFFFFFF00 to 0x00000100 gives 512 ms.
    DWORD start = GetTickCount();
    for (;;)
    {
        for (HWND window : driver::ProcessWindows(run.process.id, L"#32770"))
        {
            if (IsWizardWindow(window))
            {
                // Kept in the run because the button, page and focus functions all work on this
                // handle; before this point they have no window to act on.
                run.wizard = window;
                // The first page is set while the dialog is initialised.
                driver::Settle(window, StepCeiling);
                return ::testing::AssertionSuccess();
            }
        }
        // Looked at only after the search for the wizard, so a box beside an open wizard does not
        // fail the wait. It comes before the check for an ended process so that the box's text
        // gets into the message.
        std::string boxes = DescribeBoxes(run.process.id);
        if (!boxes.empty())
            return ::testing::AssertionFailure() << "a box instead of the wizard:" << boxes;
        if (WaitForSingleObject(run.process.process.Get(), 0) == WAIT_OBJECT_0)
            return ::testing::AssertionFailure() << "the setup ended without showing the wizard";
        if (GetTickCount() - start >= StartCeiling)
            return ::testing::AssertionFailure() << "no wizard window appeared";
        Sleep(20);
    }
}

// NULL stands both for a setup that ended without a box and for one that showed none within
// StartCeiling. The wizard handle of the run is left as it was.
HWND WaitForMessageBox(SetupRun& run)
{
    DWORD start = GetTickCount();
    for (;;)
    {
        for (HWND window : driver::ProcessWindows(run.process.id, L"#32770"))
        {
            if (!IsWizardWindow(window))
                return window;
        }
        if (WaitForSingleObject(run.process.process.Get(), 0) == WAIT_OBJECT_0 ||
            GetTickCount() - start >= StartCeiling)
            return NULL;
        Sleep(20);
    }
}

::testing::AssertionResult Next(SetupRun& run)
{
    return ClickButton(run, 1004, "Next");
}

::testing::AssertionResult Back(SetupRun& run)
{
    return ClickButton(run, 1003, "Back");
}

::testing::AssertionResult Cancel(SetupRun& run)
{
    return ClickButton(run, IDCANCEL, "Cancel");
}

::testing::AssertionResult Close(SetupRun& run)
{
    // Close shares control 1004 with Next, so the caption is checked first; otherwise a click
    // meant to close could move an earlier page on.
    std::wstring caption = driver::ControlText(run.wizard, 1004);
    if (caption != StringEntry(IDS_CLOSE, run.language))
        return ::testing::AssertionFailure()
               << "the last button reads \"" << driver::Narrow(caption) << "\", not Close";
    return ClickButton(run, 1004, "Close");
}

::testing::AssertionResult Agree(SetupRun& run)
{
    return ClickButton(run, 1007, "Agree");
}

::testing::AssertionResult Disagree(SetupRun& run)
{
    return ClickButton(run, 1006, "Do not agree");
}

::testing::AssertionResult WaitForPage(SetupRun& run, int page, DWORD ceiling)
{
    std::wstring title = PageTitle(page, run.language);
    DWORD start = GetTickCount();
    for (;;)
    {
        // Asked before the title is read, so that a wizard that has gone is reported as closed and
        // not as showing a wrong title.
        if (!WizardIsOpen(run))
            return ::testing::AssertionFailure()
                   << "the wizard closed before showing " << PageName(page);
        std::wstring shown = driver::ControlText(run.wizard, 1001);
        if (shown == title)
        {
            // The page is set in one go on the wizard's thread: let it finish.
            driver::Settle(run.wizard, StepCeiling);
            return ::testing::AssertionSuccess();
        }
        // The worker reports once: the other result page never turns into this one.
        int otherResult = page == Complete ? Failed : page == Failed ? Complete : 0;
        // Waiting for Complete while the title already reads as Failed ends here at once instead
        // of using up the 40 seconds of InstallCeiling. For other pages otherResult is 0 and only
        // the ceiling ends the wait.
        bool settled = otherResult != 0 && shown == PageTitle(otherResult, run.language);
        if (settled || GetTickCount() - start >= ceiling)
            return ::testing::AssertionFailure()
                   << PageName(page) << " did not appear; the title reads \""
                   << driver::Narrow(shown) << "\"" << DescribeBoxes(run.process.id);
        Sleep(20);
    }
}

::testing::AssertionResult ShowsPage(SetupRun& run, int page, Consent consent)
{
    // The title goes first, so being on another page is reported as that and not as a mismatch of
    // single controls.
    std::wstring shown = driver::ControlText(run.wizard, 1001);
    if (shown != PageTitle(page, run.language))
        return ::testing::AssertionFailure()
               << "not on " << PageName(page) << ": the title reads \"" << driver::Narrow(shown)
               << "\"";
    ::testing::AssertionResult match =
        MatchesPageTable(run.wizard, PageTable(page, run.language, consent));
    if (!match)
        return ::testing::AssertionFailure() << PageName(page) << ": " << match.message();
    return match;
}

::testing::AssertionResult GoToPage(SetupRun& run, int page)
{
    // Counts on the wizard standing on its first page and on the page numbers rising in wizard
    // order. License takes one Next; Confirm takes Next, Agree, Next.
    if (page >= License)
    {
        ::testing::AssertionResult step = Next(run);
        if (!step)
            return step;
    }
    if (page >= Confirm)
    {
        ::testing::AssertionResult step = Agree(run);
        if (step)
            step = Next(run);
        if (!step)
            return step;
    }
    return WaitForPage(run, page);
}

::testing::AssertionResult InstallUntil(SetupRun& run, int resultPage)
{
    ::testing::AssertionResult step = GoToPage(run, Confirm);
    if (step)
        step = Next(run);
    // This Next starts the installation, so the result gets the longer InstallCeiling, not the
    // default StepCeiling.
    if (step)
        step = WaitForPage(run, resultPage, InstallCeiling);
    return step;
}

::testing::AssertionResult InstallAndClose(SetupRun& run, int resultPage)
{
    ::testing::AssertionResult step = InstallUntil(run, resultPage);
    if (step)
        step = ShowsPage(run, resultPage);
    return step ? Close(run) : step;
}

::testing::AssertionResult InstallThrough(int resultPage,
                                          const std::function<void()>& whileTheWizardShows)
{
    SetupRun run;
    ::testing::AssertionResult step = StartSetup(run);
    if (step)
        step = WaitForWizard(run);
    if (step && whileTheWizardShows)
        whileTheWizardShows();
    if (step)
        step = InstallAndClose(run, resultPage);
    // Waited for even after a failed step, which leaves the setup running until the ceiling ends
    // it. The code is compared only when the walk succeeded, so the first failure is the one
    // reported.
    long code = WaitForExit(run);
    long wanted = resultPage == Complete ? 0 : 4;
    if (step && code != wanted)
        return ::testing::AssertionFailure() << "the setup ended with " << code << " on "
                                             << PageName(resultPage) << ", not " << wanted;
    return step;
}

bool IsChecked(SetupRun& run, int id)
{
    // The message carries no pointers, so it works across processes. A missing control gives 0 and
    // so reads as not checked.
    return SendMessageW(GetDlgItem(run.wizard, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

HWND FocusedControl(SetupRun& run)
{
    GUITHREADINFO info;
    ZeroMemory(&info, sizeof(info));
    info.cbSize = sizeof(info);
    // GetFocus would see only the calling thread's windows; the focus has to be asked of the
    // thread that owns the wizard.
    DWORD thread = GetWindowThreadProcessId(run.wizard, NULL);
    if (!GetGUIThreadInfo(thread, &info))
        return NULL;
    return info.hwndFocus;
}

std::wstring LicenceViewText(SetupRun& run)
{
    return driver::ControlText(run.wizard, 1005);
}

long WaitForExit(SetupRun& run)
{
    return driver::WaitForExit(run.process, ExitCeiling);
}

bool WizardIsOpen(SetupRun& run)
{
    // EndDialog hides the window at once; it is destroyed a little later.
    return run.wizard != NULL && IsWindow(run.wizard) && IsWindowVisible(run.wizard);
}

} // namespace e2e
