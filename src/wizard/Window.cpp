// src/wizard/Window.cpp: placing the wizard, its title font, the system tests it needs.
#include "wizard/Wizard.h"
#include "wizard/WizardParts.h"

#include "common/LateBound.h"
#include "common/System.h"

#ifndef ETDT_ENABLETAB
#define ETDT_ENABLETAB 6
#endif

void CenterWindowOnParent(HWND window)
{
    HWND reference = GetParent(window);
    if (reference == NULL)
        reference = GetDesktopWindow();
    RECT r, w, d;
    GetWindowRect(reference, &r);
    GetWindowRect(window, &w);
    // Signed division: a window 3 pixels wider than its reference starts 1 pixel left of it.
    LONG left = r.left + ((r.right - r.left) - (w.right - w.left)) / 2;
    LONG top = r.top + ((r.bottom - r.top) - (w.bottom - w.top)) / 2;
    OffsetRect(&w, left - w.left, top - w.top);

    // Kept on the desktop; a window larger than it shows its top-left corner.
    GetWindowRect(GetDesktopWindow(), &d);
    if (w.right > d.right)
        OffsetRect(&w, -(w.right - d.right), 0);
    if (w.bottom > d.bottom)
        OffsetRect(&w, 0, -(w.bottom - d.bottom));
    if (w.left < d.left)
        OffsetRect(&w, d.left - w.left, 0);
    if (w.top < d.top)
        OffsetRect(&w, 0, d.top - w.top);
    SetWindowPos(window, NULL, w.left, w.top, 0, 0, SWP_NOSIZE);
}

int IsXpOrLater()
{
    return IsWindowsVersionAtLeast(5, 1);
}

HFONT CreateTitleFont(HFONT dialogFont)
{
    LOGFONTW font;
    ZeroMemory(&font, sizeof(font));
    GetObjectW(dialogFont, sizeof(font), &font);
    // 32-bit arithmetic, truncated toward zero: -12 gives -16, not -17.
    font.lfHeight = font.lfHeight * 14 / 10;
    font.lfWeight = FW_BOLD;
    return CreateFontIndirectW(&font);
}

void EnableDialogTexture(HWND window)
{
    // Bound once, on first use; UxTheme.dll exists from Windows XP on only and is
    // taken from the system folder, never from beside the setup.
    static int bound = 0;
    static EnableThemeDialogTextureProc enableTexture = NULL;
    if (!bound)
    {
        bound = 1;
        enableTexture = LateEnableThemeDialogTexture();
    }
    if (enableTexture != NULL)
        enableTexture(window, ETDT_ENABLETAB);
}
