// src/wizard/WizardParts.h: what the wizard's own files share (not a door for others).
#pragma once

#include <windows.h>

// Visual-style page texture (Windows XP on): binds UxTheme.dll, from the system
// folder, on its first call.
void EnableDialogTexture(HWND window);

// Fills the licence view from "license.rtf" in the WorkFolder; leaves it empty
// when the file is missing, unreadable or its path would not fit.
void LoadLicenceView(HWND view);

// The caption's big and small icons at the system's sizes, and the banner for the
// screen's DPI; ReleaseArt gives them up as the window goes.
void ShowArtForDpi(HWND window);
void ReleaseArt(HWND window);

// PageUp, PageDown, Ctrl+Home and Ctrl+End on the licence page scroll the licence
// view whatever has the focus (and Up and Down, once reading); from initialisation to
// the window's end. ForgetLicenceReading when the page changes.
void StartLicenceKeys();
void StopLicenceKeys();
void ForgetLicenceReading();
