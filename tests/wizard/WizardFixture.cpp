// tests/wizard/WizardFixture.cpp: see WizardFixture.h.
#include "wizard/WizardFixture.h"

#include "harness/Driver.h"
#include "wizard/Wizard.h"

namespace wizard_test
{

// Opens the real dialog for a test and reads its controls back as values that can be compared.
// SetUp puts the shared globals in a known state before CreateWizard runs, and TearDown destroys
// the dialog again. The dialog is modeless, so its queued messages wait until Pump handles them;
// creating, clicking and destroying therefore end with a Pump.
std::wstring ScratchSubfolder(const wchar_t* name)
{
    std::wstring folder = driver::ScratchFolder() + L"\\" + name;
    CreateDirectoryW(folder.c_str(), NULL);
    return folder;
}

void PrepareSetupState(const std::wstring& workFolder)
{
    // The static loads the library once per process, and the handle is never freed, so the window
    // classes it registers stay available to later dialogs.
    static HMODULE richEdit = LoadSystemLibrary(L"Riched20.dll");
    (void)richEdit;
    ComposeSetupTitle();
    CopyBounded(WorkFolder, PATH_CHARS, workFolder.c_str());
    CurrentPage = PageWelcome;
    WizardWindow = NULL;
    install_double::Reset();
}

void Pump()
{
    MSG message;
    while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE))
    {
        // A message that IsDialogMessageW has handled must not be dispatched a second time.
        if (WizardWindow == NULL || !IsDialogMessageW(WizardWindow, &message))
        {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

HWND CreateWizard()
{
    HWND dialog = CreateDialogParamW(GetModuleHandleW(NULL), MAKEINTRESOURCEW(IDD_WIZARD), NULL,
                                     WizardDialogProc, 0);
    if (dialog != NULL)
    {
        ShowWindow(dialog, SW_SHOW);
        Pump();
    }
    return dialog;
}

void DestroyWizard(HWND dialog)
{
    // TearDown runs even when the assertion in SetUp fails, so a NULL dialog has to be accepted.
    if (dialog != NULL)
        DestroyWindow(dialog);
    Pump();
    WizardWindow = NULL;
}

void Click(HWND dialog, int id)
{
    SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
    Pump();
}

std::wstring Text(HWND dialog, int id)
{
    return driver::ControlText(dialog, id);
}

int FocusId(HWND dialog)
{
    HWND focus = GetFocus();
    if (focus == NULL || GetParent(focus) != dialog)
        return 0;
    return GetDlgCtrlID(focus);
}

Snapshot Take(HWND dialog)
{
    // Snapshots compare by position, so this order must be the same for both sides.
    static const int ids[] = {IDCANCEL,     IDC_TITLE, IDC_MESSAGE,
                              IDC_BACK,     IDC_NEXT,  IDC_LICENSE_TEXT,
                              IDC_DISAGREE, IDC_AGREE, IDC_LICENSE_PROMPT};
    Snapshot snapshot;
    for (int id : ids)
    {
        HWND control = GetDlgItem(dialog, id);
        ControlState state;
        state.text = Text(dialog, id);
        // IsWindowVisible also looks at the parents: in a hidden dialog each control would read as
        // invisible.
        state.visible = IsWindowVisible(control) != FALSE;
        state.enabled = IsWindowEnabled(control) != FALSE;
        snapshot.controls.push_back(state);
    }
    snapshot.focus = FocusId(dialog);
    return snapshot;
}

void WizardTest::SetUp()
{
    PrepareSetupState(ScratchSubfolder(L"work"));
    dialog = CreateWizard();
    ASSERT_NE(nullptr, dialog) << "error " << GetLastError();
}

void WizardTest::TearDown()
{
    DestroyWizard(dialog);
}

} // namespace wizard_test
