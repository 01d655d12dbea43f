// src/startup/Run.cpp: one run of the setup, from the run lock to the clean-up, and its
// exit code.
#include "startup/Startup.h"

#include "install/Install.h"
#include "payload/Payload.h"
#include "wizard/Wizard.h"
#include "common/Owned.h"
#include "common/System.h"
#include "common/guard/Leftovers.h"

int SetupExitCode(const SetupResult* result)
{
    switch (result->reached)
    {
    case SetupBusy:
        return SETUP_EXIT_BUSY;
    case SetupProductRunning:
        return SETUP_EXIT_PRODUCT_RUNNING;
    case SetupWizardEnded:
        break;
    case SetupNotStarted:
    default:
        return SETUP_EXIT_NOT_STARTED;
    }
    // Cancel and the close box end the wizard only before the installing page.
    if (result->lastPage == PageComplete)
        return SETUP_EXIT_INSTALLED;
    if (result->lastPage < PageInstalling)
        return SETUP_EXIT_CANCELLED;
    return SETUP_EXIT_FAILED;
}

// The running setup's wizard, a dialog under this very title, with the wizard's Next
// button; another program's window of that title only comes to the front in its place.
static BOOL CALLBACK FindWizard(HWND window, LPARAM found)
{
    wchar_t title[SETUP_TITLE_CHARS];
    if (GetWindowTextW(window, title, SETUP_TITLE_CHARS) == 0 || lstrcmpW(title, SetupTitle) != 0 ||
        GetDlgItem(window, IDC_NEXT) == NULL)
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

static int BringRunningWizardToFront()
{
    HWND wizard = NULL;
    EnumWindows(FindWizard, reinterpret_cast<LPARAM>(&wizard));
    if (wizard == NULL)
        return 0;
    if (IsIconic(wizard))
        ShowWindow(wizard, SW_RESTORE);
    SetForegroundWindow(wizard);
    return 1;
}

// The run up to the clean-up; each way it can end is noted in `result`.
static void RunSteps(HINSTANCE instance, SetupResult* result)
{
    // First of all: another setup may be unpacking, installing or showing its wizard,
    // or a removal may be under way.
    if (!TakeRunLock(0))
    {
        result->reached = SetupBusy;
        if (!BringRunningWizardToFront())
            MessageBoxW(NULL, LoadTextResource(IDS_SETUP_BUSY), LoadProductName(),
                        MB_ICONERROR | MB_OK);
        return;
    }
    // What an earlier run that was ended by force left.
    SweepLeftoverFolders();

    if (ProductIsRunning())
    {
        result->reached = SetupProductRunning;
        const wchar_t* caption = LoadProductName();
        const wchar_t* text = LoadTextResource(IDS_PRODUCT_RUNNING);
        MessageBoxW(NULL, text, caption, MB_ICONERROR | MB_OK);
        return;
    }

    if (!ExtractPayload())
    {
        // ExtractPayload has removed what it made: nothing of the run is left.
        MessageBoxW(NULL, LoadTextResource(IDS_EXTRACT_FAILED), SetupTitle, MB_OK | MB_SYSTEMMODAL);
        return;
    }

    // The licence view's window class, let go once the wizard has ended.
    OwnedModule richEdit(LoadSystemLibrary(L"Riched20.dll"));
    if (richEdit.IsHeld())
    {
        ConnectInstaller(StartInstallWorker);
        if (DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_WIZARD), NULL, WizardDialogProc, 0) !=
            -1)
        {
            result->reached = SetupWizardEnded;
            result->lastPage = CurrentPage;
        }
        // The worker reads from the work folder until it has ended.
        WaitForInstaller();
    }
    RemoveWorkFolder();
}

int RunSetup(HINSTANCE instance)
{
    ComposeSetupTitle();

    SetupResult result;
    result.reached = SetupNotStarted;
    result.lastPage = PageWelcome;
    RunSteps(instance, &result);

    ReleaseRunLock();
    return SetupExitCode(&result);
}
