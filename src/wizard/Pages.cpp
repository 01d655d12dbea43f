// src/wizard/Pages.cpp: ShowPage, each page a row of two tables.
#include "wizard/Wizard.h"

namespace
{

enum TextKind
{
    Plain,
    Formatted
};

struct PageTexts
{
    UINT title;
    TextKind titleKind;
    int bodyControl;
    UINT body;
    TextKind bodyKind;
};

const PageTexts Texts[6] = {
    {IDS_WELCOME_TITLE, Formatted, IDC_MESSAGE, IDS_WELCOME_TEXT, Formatted},
    {IDS_LICENSE_TITLE, Plain, IDC_LICENSE_PROMPT, IDS_LICENSE_PROMPT, Plain},
    {IDS_CONFIRM_TITLE, Plain, IDC_MESSAGE, IDS_CONFIRM_TEXT, Formatted},
    {IDS_INSTALLING_TITLE, Formatted, IDC_MESSAGE, IDS_INSTALLING_TEXT, Plain},
    {IDS_COMPLETE_TITLE, Plain, IDC_MESSAGE, IDS_COMPLETE_TEXT, Formatted},
    {IDS_FAILED_TITLE, Plain, IDC_MESSAGE, IDS_FAILED_TEXT, Formatted},
};

enum Enabling
{
    Untouched,
    Enable,
    Disable,
    EnableUnlessRefused // enabled unless IDC_DISAGREE is checked
};

enum Showing
{
    Unchanged,
    Show,
    Hide
};

// Where a page puts the keyboard focus. The installing page and those after it disable
// the button that has it (or found it gone): the focus goes where a keyboard user and a
// screen reader still find the window, rather than nowhere.
enum Focusing
{
    FocusKept,
    FocusCancel,
    FocusMessage, // the page's text: read out, and Esc and Alt+F4 still reach the dialog
    FocusClose    // Next, now reading Close, as the default button: Enter and Space close
};

struct PageStates
{
    Enabling back, next, cancel;
    Showing message, licence;
    bool nextReadsClose;
    Focusing focus;
};

const PageStates States[6] = {
    {Disable, Enable, Untouched, Show, Hide, false, FocusCancel},
    {Enable, EnableUnlessRefused, Untouched, Hide, Show, false, FocusCancel},
    {Enable, Untouched, Untouched, Show, Hide, false, FocusKept},
    {Disable, Disable, Disable, Unchanged, Unchanged, false, FocusMessage},
    {Untouched, Enable, Untouched, Unchanged, Unchanged, true, FocusClose},
    {Untouched, Enable, Untouched, Unchanged, Unchanged, true, FocusClose},
};

const wchar_t* PageText(UINT id, TextKind kind, wchar_t* buffer)
{
    return kind == Formatted ? FormatWithTitle(id, buffer) : LoadTextResource(id);
}

void ApplyEnabling(HWND window, int id, Enabling enabling)
{
    HWND control = GetDlgItem(window, id);
    switch (enabling)
    {
    case Enable:
        EnableWindow(control, TRUE);
        break;
    case Disable:
        EnableWindow(control, FALSE);
        break;
    case EnableUnlessRefused:
        EnableWindow(control,
                     SendDlgItemMessageW(window, IDC_DISAGREE, BM_GETCHECK, 0, 0) != BST_CHECKED);
        break;
    case Untouched:
        break;
    }
}

void ApplyShowing(HWND window, int id, Showing showing)
{
    if (showing != Unchanged)
        ShowWindow(GetDlgItem(window, id), showing == Show ? SW_SHOW : SW_HIDE);
}

} // namespace

void ShowPage(HWND window, WizardPage page)
{
    if (page < PageWelcome || page > PageFailed)
        return;
    const PageTexts& texts = Texts[page - 1];
    const PageStates& states = States[page - 1];
    wchar_t buffer[FORMAT_BUFFER_CHARS];

    SetDlgItemTextW(window, IDC_TITLE, PageText(texts.title, texts.titleKind, buffer));
    SetDlgItemTextW(window, texts.bodyControl, PageText(texts.body, texts.bodyKind, buffer));

    if (states.nextReadsClose)
        SetDlgItemTextW(window, IDC_NEXT, LoadTextResource(IDS_CLOSE));
    if (page == PageInstalling)
    {
        ApplyEnabling(window, IDCANCEL, states.cancel);
        ApplyEnabling(window, IDC_NEXT, states.next);
        ApplyEnabling(window, IDC_BACK, states.back);
    }
    else
    {
        ApplyEnabling(window, IDC_BACK, states.back);
        ApplyEnabling(window, IDC_NEXT, states.next);
    }

    for (int id = IDC_LICENSE_TEXT; id <= IDC_LICENSE_PROMPT; ++id)
        ApplyShowing(window, id, states.licence);
    ApplyShowing(window, IDC_MESSAGE, states.message);

    switch (states.focus)
    {
    case FocusCancel:
        SetFocus(GetDlgItem(window, IDCANCEL));
        break;
    case FocusMessage:
        SetFocus(GetDlgItem(window, IDC_MESSAGE));
        break;
    case FocusClose:
        // As Tab would: the dialog manager makes it the default button too.
        SendMessageW(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(window, IDC_NEXT)),
                     TRUE);
        break;
    case FocusKept:
        break;
    }
}
