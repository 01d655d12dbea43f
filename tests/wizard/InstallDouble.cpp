// tests/wizard/InstallDouble.cpp: see InstallDouble.h.
#include "wizard/InstallDouble.h"

namespace install_double
{

int Calls = 0;
Call LastCall;
// A test that wants the start to fail sets this to 0 after Reset, which puts it back to 1.
int Result = 1;

// Runs inside the wizard's call to start the installer, so it sees the page, buttons and title as
// they are at that moment.
static HANDLE RecordStart()
{
    ++Calls;
    LastCall.page = CurrentPage;
    LastCall.cancelEnabled = IsWindowEnabled(GetDlgItem(WizardWindow, IDCANCEL)) != FALSE;
    LastCall.backEnabled = IsWindowEnabled(GetDlgItem(WizardWindow, IDC_BACK)) != FALSE;
    LastCall.nextEnabled = IsWindowEnabled(GetDlgItem(WizardWindow, IDC_NEXT)) != FALSE;
    wchar_t title[256] = L"";
    GetDlgItemTextW(WizardWindow, IDC_TITLE, title, 256);
    LastCall.titleText = title;
    // A worker that has ended already: waiting for it returns at once.
    return Result ? CreateEventW(NULL, TRUE, TRUE, NULL) : NULL;
}

void Record(WizardPage resultPage)
{
    InterlockedExchange(&InstallWorkerResult, resultPage);
}

void Report(HWND dialog, WizardPage resultPage)
{
    // Recorded before the message, so that its handler already finds the result.
    Record(resultPage);
    // Any page other than PageComplete is reported as a failure.
    SendMessageW(dialog, resultPage == PageComplete ? WM_INSTALL_SUCCEEDED : WM_INSTALL_FAILED, 0,
                 0);
}

void Reset()
{
    Calls = 0;
    LastCall = Call();
    Result = 1;
    ConnectInstaller(RecordStart);
}

} // namespace install_double
