// src/wizard/Wizard.h: the wizard dialog.
#pragma once

#include <windows.h>

#include "startup/Startup.h"

INT_PTR CALLBACK WizardDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void ShowPage(HWND window, WizardPage page);
void CenterWindowOnParent(HWND window);
int IsXpOrLater();
