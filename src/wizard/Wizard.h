// src/wizard/Wizard.h: the wizard dialog.
#pragma once

#include <windows.h>

#include "common/Owned.h"
#include "startup/SetupState.h"

// The wizard's own records, made as its window is initialised and (but for the shared
// icon) freed as it goes: the page shown, the setup's icon, the white of the header band
// and the page title's font.
extern WizardPage CurrentPage;
extern HICON SetupIcon;
extern OwnedGdi<HBRUSH> WhiteBrush;
extern OwnedGdi<HFONT> TitleFont;

// Starts the installation as the installing page is shown and gives a handle that is
// signalled once the installation has ended (the wizard owns it); NULL when it could not
// start, and no result message will come. The result is recorded in InstallWorkerResult
// before WM_INSTALL_SUCCEEDED or WM_INSTALL_FAILED arrives at WizardWindow.
typedef HANDLE (*InstallStarter)();
// The installer the wizard starts; connected before the wizard runs.
void ConnectInstaller(InstallStarter start);
// Waits until the installation the wizard started (if any) has ended and lets go of
// its handle; the dialog does so before it ends, the entry point before the work
// folder goes.
void WaitForInstaller();

INT_PTR CALLBACK WizardDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Sets the controls for `page`; a value outside PageWelcome to PageFailed changes
// nothing. Callers set CurrentPage first.
void ShowPage(HWND window, WizardPage page);
// Centres the window over its parent (the desktop when it has none), kept on the desktop.
void CenterWindowOnParent(HWND window);
int IsXpOrLater();

// The title font for a dialog font: the same face, bold, its height times 1.4
// (truncated toward zero). The caller owns the font.
HFONT CreateTitleFont(HFONT dialogFont);

// The banners for screens above 96 DPI, carried LZMA-packed (resources of type "BANNER"):
// the bytes of a banner's file, `pixels` square, 24 bits, uncompressed (0 for a size
// beyond any banner's).
size_t BannerFileBytes(int pixels);
// The pixel rows of `file` where it is exactly such a banner's file; NULL otherwise.
const BYTE* BannerPixelRows(const BYTE* file, size_t size, int pixels);
// Decodes the module's packed banner `id` into `file` (BannerFileBytes(pixels) of the
// process heap); 0, and `file` empty, where it is missing or is not that banner.
int UnpackBanner(HMODULE module, WORD id, int pixels, OwnedHeapBlock* file);
// The packed banner as a DIB section the caller owns; NULL where UnpackBanner fails.
HBITMAP LoadPackedBanner(HMODULE module, WORD id, int pixels);
