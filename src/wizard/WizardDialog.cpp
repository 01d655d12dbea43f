// src/wizard/WizardDialog.cpp: the dialog procedure of the wizard.
#include "wizard/Wizard.h"

#include "wizard/WizardParts.h"

#include "common/Owned.h"

WizardPage CurrentPage = PageWelcome;
HICON SetupIcon = NULL;
OwnedGdi<HBRUSH> WhiteBrush;
OwnedGdi<HFONT> TitleFont;

// Set while the worker this wizard started has not reported: its result is the only
// one that counts. Any other program may post the same message numbers, and before
// Vista nothing stops it from reaching an elevated window; so the page follows only
// what the worker itself recorded (InstallWorkerResult), never the message's word.
static int WorkerRunning = 0;
// The worker's thread, from its start until it has ended.
static HANDLE WorkerThread = NULL;

// The worker may still be sending its result to this thread (a posted message took the
// wizard past the installing page first): sent messages are taken in while waiting.
void WaitForInstaller()
{
    if (WorkerThread == NULL)
        return;
    while (MsgWaitForMultipleObjects(1, &WorkerThread, FALSE, INFINITE, QS_SENDMESSAGE) ==
           WAIT_OBJECT_0 + 1)
    {
        MSG message;
        PeekMessageW(&message, NULL, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    OwnedHandle ended(WorkerThread);
    WorkerThread = NULL;
}

static INT_PTR OnInitDialog(HWND window)
{
    WorkerRunning = 0;
    SetupIcon = LoadIconW(GetModuleHandleW(NULL), MAKEINTRESOURCEW(IDI_SETUP));
    WhiteBrush.Reset(CreateSolidBrush(RGB(255, 255, 255)));
    if (IsXpOrLater())
        EnableDialogTexture(window); // its result does not matter
    CenterWindowOnParent(window);
    ShowArtForDpi(window); // the caption's two icons, and the banner for the DPI
    SetWindowTextW(window, SetupTitle);

    HFONT dialogFont = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    TitleFont.Reset(CreateTitleFont(dialogFont));
    SendDlgItemMessageW(window, IDC_TITLE, WM_SETFONT, reinterpret_cast<WPARAM>(TitleFont.Get()),
                        FALSE);

    CurrentPage = PageWelcome;
    ShowPage(window, CurrentPage);
    LoadLicenceView(GetDlgItem(window, IDC_LICENSE_TEXT));
    SendDlgItemMessageW(window, IDC_DISAGREE, BM_SETCHECK, BST_CHECKED, 0);
    WizardWindow = window;
    StartLicenceKeys();
    return TRUE; // the focus goes to the first tab stop, Cancel
}

// The entry point removes the WorkFolder as soon as the dialog ends, and the worker
// reads it and reports to WizardWindow: so nothing ends the dialog while it runs.
// Esc, the close box, Alt+F4 and WM_CLOSE all arrive here as IDCANCEL, and Wine's
// dialog manager sends them even while the Cancel button is disabled.
static void EndWizard(HWND window)
{
    if (CurrentPage == PageInstalling)
        return;
    // Past the installing page the worker has recorded its result and at most finishes
    // its message: the wait is short.
    WaitForInstaller();
    EndDialog(window, 0);
}

static void GoTo(HWND window, WizardPage page)
{
    ForgetLicenceReading();
    CurrentPage = page;
    ShowPage(window, page);
}

static InstallStarter Installer = NULL;

void ConnectInstaller(InstallStarter start)
{
    Installer = start;
}

static void OnNext(HWND window)
{
    if (CurrentPage >= PageInstalling)
    {
        EndWizard(window); // the Close button of the completion and failure pages
        return;
    }
    GoTo(window, CurrentPage + 1);
    if (CurrentPage != PageInstalling)
        return;
    WaitForInstaller(); // none runs on the pages before; only a second start would find one
    InterlockedExchange(&InstallWorkerResult, 0);
    WorkerThread = Installer != NULL ? Installer() : NULL;
    WorkerRunning = WorkerThread != NULL;
    // No worker means no result message ever: say so instead of waiting for good.
    if (!WorkerRunning)
        GoTo(window, PageFailed);
}

// The worker's one report, taken on the installing page only and only once the worker
// has recorded its result; any other, on any page, changes nothing.
static void OnInstallResult(HWND window)
{
    if (!WorkerRunning || CurrentPage != PageInstalling)
        return;
    LONG recorded = InterlockedCompareExchange(&InstallWorkerResult, 0, 0);
    if (recorded != PageComplete && recorded != PageFailed)
        return;
    WorkerRunning = 0;
    GoTo(window, (WizardPage)recorded);
}

static void OnConsentClicked(HWND window)
{
    BOOL agreed = IsDlgButtonChecked(window, IDC_AGREE) == BST_CHECKED;
    EnableWindow(GetDlgItem(window, IDC_NEXT), agreed);
}

// A click cannot come from a disabled button; a command that claims one was sent by
// someone else (it would skip the consent, or leave the installing page).
static int ButtonEnabled(HWND window, int id)
{
    return IsWindowEnabled(GetDlgItem(window, id)) != FALSE;
}

static void OnCommand(HWND window, WORD id, WORD code)
{
    if ((id == IDC_BACK || id == IDC_NEXT) && !ButtonEnabled(window, id))
        return;
    switch (id)
    {
    case IDCANCEL:
        EndWizard(window);
        break;
    case IDC_BACK:
        GoTo(window, CurrentPage - 1);
        break;
    case IDC_NEXT:
        OnNext(window);
        break;
    case IDC_DISAGREE:
    case IDC_AGREE:
        if (code == BN_CLICKED)
            OnConsentClicked(window);
        break;
    default:
        break;
    }
}

static INT_PTR OnCtlColorStatic(HWND window, HWND control)
{
    // The title stands in the white header band; the device context is left alone.
    if (control == GetDlgItem(window, IDC_TITLE))
        return reinterpret_cast<INT_PTR>(WhiteBrush.Get());
    return 0;
}

// After the controls that used them are gone; the shared icon is never destroyed.
static void ReleaseWindowGdi()
{
    WhiteBrush.Reset(NULL);
    TitleFont.Reset(NULL);
}

INT_PTR CALLBACK WizardDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_INITDIALOG:
        return OnInitDialog(window);
    case WM_COMMAND:
        OnCommand(window, LOWORD(wParam), HIWORD(wParam));
        return FALSE;
    case WM_CTLCOLORSTATIC:
        return OnCtlColorStatic(window, reinterpret_cast<HWND>(lParam));
    case WM_INSTALL_SUCCEEDED:
    case WM_INSTALL_FAILED:
        OnInstallResult(window);
        return TRUE;
    case WM_DESTROY:
        StopLicenceKeys();
        ReleaseArt(window);
        return FALSE;
    case WM_NCDESTROY:
        ReleaseWindowGdi();
        return FALSE;
    default:
        return FALSE;
    }
}
