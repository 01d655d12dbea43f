// src/wizard/Wizard.h: the wizard dialog.
#pragma once

#include <windows.h>

#include "startup/SetupState.h"

// Starts the installation as the installing page is shown; 0 when it could not start,
// and no result message will come. The result arrives as WM_INSTALL_SUCCEEDED or
// WM_INSTALL_FAILED at WizardWindow.
typedef int (*InstallStarter)();
// The installer the wizard starts; connected before the wizard runs.
void ConnectInstaller(InstallStarter start);

INT_PTR CALLBACK WizardDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Sets the controls for `page`; a value outside 1 to 6 changes nothing. Callers set
// CurrentPage first.
void ShowPage(HWND window, WizardPage page);
// Centres the window over its parent (the desktop when it has none), kept on the desktop.
void CenterWindowOnParent(HWND window);
int IsXpOrLater();

// The title font for a dialog font: the same face, bold, its height times 1.4
// (truncated toward zero). The caller owns the font.
HFONT CreateTitleFont(HFONT dialogFont);
