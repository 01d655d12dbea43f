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

struct PageStates
{
    Enabling back, next, cancel;
    Showing message, licence;
    bool nextReadsClose;
    bool focusCancel;
};

const PageStates States[6] = {
    {Disable, Enable, Untouched, Show, Hide, false, true},
    {Enable, EnableUnlessRefused, Untouched, Hide, Show, false, true},
    {Enable, Untouched, Untouched, Show, Hide, false, false},
    {Disable, Disable, Disable, Unchanged, Unchanged, false, false},
    {Untouched, Enable, Untouched, Unchanged, Unchanged, true, false},
    {Untouched, Enable, Untouched, Unchanged, Unchanged, true, false},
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

    if (states.focusCancel)
        SetFocus(GetDlgItem(window, IDCANCEL));
}
