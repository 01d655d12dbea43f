// src/startup/Run.cpp: one run of the setup, from the running-product test to the clean-up.
#include "startup/Startup.h"

#include "install/Install.h"
#include "payload/Payload.h"
#include "wizard/Wizard.h"
#include "common/System.h"

int RunSetup(HINSTANCE instance)
{
    SetupIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_SETUP));
    WhiteBrush = CreateSolidBrush(RGB(255, 255, 255));
    ComposeSetupTitle();

    if (ProductIsRunning())
    {
        const wchar_t* caption = LoadProductName();
        const wchar_t* text = LoadTextResource(IDS_PRODUCT_RUNNING);
        MessageBoxW(NULL, text, caption, MB_ICONERROR | MB_OK);
        return 0;
    }

    if (!ExtractPayload())
    {
        // ExtractPayload has removed what it made: nothing of the run is left.
        MessageBoxW(NULL, LoadTextResource(IDS_EXTRACT_FAILED), SetupTitle, MB_OK | MB_SYSTEMMODAL);
        return 0;
    }

    HMODULE richEdit = LoadSystemLibrary(L"Riched20.dll");
    if (richEdit != NULL)
    {
        ConnectInstaller(StartInstallWorker);
        DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_WIZARD), NULL, WizardDialogProc, 0);
        FreeLibrary(richEdit);
    }

    DeleteObject(WhiteBrush);
    DeleteObject(TitleFont);
    RemoveWorkFolder();
    return 0;
}
