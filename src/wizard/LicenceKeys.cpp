// src/wizard/LicenceKeys.cpp: the licence read by keyboard, wherever the focus is.
#include "wizard/Wizard.h"
#include "wizard/WizardParts.h"

namespace
{

OwnedHook Hook;
// The control that had the focus when a page key last scrolled the licence: while it
// keeps the focus, Up and Down scroll too. Anywhere else they keep their dialog
// meaning (on the radio buttons they choose).
HWND ReadingFrom = NULL;

bool CtrlDown()
{
    return (GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

// The scroll request for a key on the licence page; -1 for a key that is not ours.
int ScrollFor(WPARAM key, HWND focus)
{
    bool ctrl = CtrlDown();
    bool reading = focus != NULL && focus == ReadingFrom;
    switch (key)
    {
    case VK_PRIOR:
        return ctrl ? -1 : SB_PAGEUP;
    case VK_NEXT:
        return ctrl ? -1 : SB_PAGEDOWN;
    case VK_HOME:
        return ctrl ? SB_TOP : -1;
    case VK_END:
        return ctrl ? SB_BOTTOM : -1;
    case VK_UP:
        return !ctrl && reading ? SB_LINEUP : -1;
    case VK_DOWN:
        return !ctrl && reading ? SB_LINEDOWN : -1;
    default:
        return -1;
    }
}

// Sees every message of the dialog before the dialog manager does (IsDialogMessage
// calls the thread's message filter first).
LRESULT CALLBACK FilterDialogMessage(int code, WPARAM wParam, LPARAM lParam)
{
    const MSG* message = reinterpret_cast<const MSG*>(lParam);
    if (code == MSGF_DIALOGBOX && message->message == WM_KEYDOWN && CurrentPage == PageLicense &&
        WizardWindow != NULL &&
        (message->hwnd == WizardWindow || GetParent(message->hwnd) == WizardWindow))
    {
        HWND view = GetDlgItem(WizardWindow, IDC_LICENSE_TEXT);
        HWND focus = GetFocus();
        // In the view itself its own keys serve (and move its caret).
        int request = focus != view ? ScrollFor(message->wParam, focus) : -1;
        if (request >= 0)
        {
            if (request != SB_LINEUP && request != SB_LINEDOWN)
                ReadingFrom = focus;
            SendMessageW(view, WM_VSCROLL, MAKEWPARAM(request, 0), 0);
            return 1; // taken: the dialog manager does not see it
        }
    }
    return CallNextHookEx(Hook.Get(), code, wParam, lParam);
}

} // namespace

void StartLicenceKeys()
{
    ReadingFrom = NULL;
    if (!Hook.IsHeld())
        Hook.Reset(
            SetWindowsHookExW(WH_MSGFILTER, FilterDialogMessage, NULL, GetCurrentThreadId()));
}

void StopLicenceKeys()
{
    Hook.Reset(NULL);
    ReadingFrom = NULL;
}

void ForgetLicenceReading()
{
    ReadingFrom = NULL;
}
