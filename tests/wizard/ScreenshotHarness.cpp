// tests/wizard/ScreenshotHarness.cpp: shows the real wizard on one page so that
// scripts/screenshots.sh can photograph it.
//   wizard_screenshot_harness PAGE LICENCE.rtf READY-FILE
// Writes "x y width height" of the dialog to READY-FILE once the page is painted,
// then keeps the page up until READY-FILE.done appears (or a minute has passed).
#include "wizard/WizardFixture.h"

#include "common/Owned.h"
#include "harness/Driver.h"
#include "wizard/Wizard.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace wizard_test;

static void PumpFor(DWORD milliseconds)
{
    DWORD start = GetTickCount();
    while (GetTickCount() - start < milliseconds)
    {
        Pump();
        Sleep(10);
    }
}

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4)
    {
        fprintf(stderr, "usage: wizard_screenshot_harness PAGE LICENCE.rtf READY-FILE\n");
        return 2;
    }
    int page = _wtoi(argv[1]);
    std::string licence;
    if (!driver::ReadWholeFile(argv[2], licence))
    {
        fprintf(stderr, "cannot read the licence\n");
        return 2;
    }
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring work = std::wstring(temp) + L"corvane-shot";
    CreateDirectoryW(work.c_str(), NULL);
    driver::WriteWholeFile(work + L"\\License.rtf", licence);

    PrepareSetupState(work);
    HWND dialog = CreateWizard();
    if (dialog == NULL)
        return 1;
    // As a user gets there: agreeing on the way past the licence page.
    if (page >= PageLicense)
        Click(dialog, IDC_NEXT);
    if (page >= PageConfirm)
    {
        Click(dialog, IDC_AGREE);
        Click(dialog, IDC_NEXT);
    }
    if (page >= PageInstalling)
        Click(dialog, IDC_NEXT);
    if (page == PageComplete)
        install_double::Report(dialog, PageComplete);
    if (page == PageFailed)
        install_double::Report(dialog, PageFailed);
    PumpFor(700);

    RECT r;
    GetWindowRect(dialog, &r);
    OwnedCFile ready(_wfopen(argv[3], L"w"));
    if (!ready.IsHeld())
        return 1;
    fprintf(ready.Get(), "%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    ready.Reset(NULL); // written out before the screenshot is waited for

    std::wstring done = std::wstring(argv[3]) + L".done";
    DWORD start = GetTickCount();
    while (!driver::FileExists(done) && GetTickCount() - start < 60000)
        PumpFor(50);
    DestroyWizard(dialog);
    return 0;
}
