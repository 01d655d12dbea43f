// src/wizard/WizardDialog.cpp: placeholder until the wizard lands.
#include "wizard/Wizard.h"

INT_PTR CALLBACK WizardDialogProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}
