// src/wizard/WizardParts.h: what the wizard's own files share (not a door for others).
#pragma once

#include <windows.h>

// Visual-style page texture (Windows XP on): binds UxTheme.dll, from the system
// folder, on its first call.
void EnableDialogTexture(HWND window);

// Fills the licence view from "license.rtf" in the WorkFolder; leaves it empty
// when the file is missing, unreadable or its path would not fit.
void LoadLicenceView(HWND view);
