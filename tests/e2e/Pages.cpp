// tests/e2e/Pages.cpp: see Pages.h.
#include "e2e/Pages.h"

#include "common/Constants.h"

#include "harness/Driver.h"

namespace e2e
{

namespace
{

// Describes how the wizard's controls should look on a given page and compares a live dialog with
// that description. PageTable starts from common defaults, lets a switch change what is particular
// to the page, then appends one row per control, with AddLicenceGroup adding the last four.
// MatchesPageTable looks up each row's control by id and gathers the differences into a single
// failure. The ids here must therefore equal those of the dialog, or a control is reported as
// absent.
enum ControlId
{
    Cancel = 2,
    Title = 1001,
    Message = 1002,
    Back = 1003,
    Next = 1004,
    LicenseText = 1005,
    Disagree = 1006,
    Agree = 1007,
    LicensePrompt = 1008
};

// A row whose text must match exactly, an empty string included.
ControlExpectation Text(int id, const char* name, const std::wstring& text, State visible,
                        State enabled)
{
    return ControlExpectation{id, name, text, true, visible, enabled};
}

// A row whose text is not compared: `checkText` is false, so the empty string in it is only a
// filler.
ControlExpectation AnyText(int id, const char* name, State visible, State enabled)
{
    return ControlExpectation{id, name, L"", false, visible, enabled};
}

// The licence group shown (page 2) or hidden (pages 1 and 3 on).
void AddLicenceGroup(std::vector<ControlExpectation>& table, const ButtonCaptions& captions,
                     bool shown, const std::wstring& prompt)
{
    // When the group is hidden, only its visibility is fixed; whether a hidden button is enabled
    // makes no difference to the user, so either state passes.
    State visible = shown ? Yes : No;
    State enabled = shown ? Yes : Either;
    // The licence text itself is compared with the licence file on its own.
    table.push_back(AnyText(LicenseText, "IDC_LICENSE_TEXT", visible, Either));
    table.push_back(Text(Disagree, "IDC_DISAGREE", captions.disagree, visible, enabled));
    table.push_back(Text(Agree, "IDC_AGREE", captions.agree, visible, enabled));
    if (shown)
        table.push_back(Text(LicensePrompt, "IDC_LICENSE_PROMPT", prompt, Yes, Either));
    else
        table.push_back(AnyText(LicensePrompt, "IDC_LICENSE_PROMPT", No, Either));
}

} // namespace

// The "?" at index 0 lets the page number, which starts at 1, serve as the index: 2 gives
// "PageLicense". The range test keeps other numbers from reading outside the array.
const char* PageName(int page)
{
    static const char* const names[] = {"?",           "PageWelcome",    "PageLicense",
                                        "PageConfirm", "PageInstalling", "PageComplete",
                                        "PageFailed"};
    return page >= 1 && page <= 6 ? names[page] : "?";
}

// The welcome and installing titles go through FormattedEntry, the others are taken by
// StringEntry. A number that is no page leaves the switch and gets the placeholder title.
std::wstring PageTitle(int page, Language language)
{
    switch (page)
    {
    case Welcome:
        return FormattedEntry(IDS_WELCOME_TITLE, language);
    case License:
        return StringEntry(IDS_LICENSE_TITLE, language);
    case Confirm:
        return StringEntry(IDS_CONFIRM_TITLE, language);
    case Installing:
        return FormattedEntry(IDS_INSTALLING_TITLE, language);
    case Complete:
        return StringEntry(IDS_COMPLETE_TITLE, language);
    case Failed:
        return StringEntry(IDS_FAILED_TITLE, language);
    }
    return L"(no page)";
}

std::vector<ControlExpectation> PageTable(int page, Language language, Consent consent)
{
    const ButtonCaptions& captions = Captions(language);
    std::vector<ControlExpectation> table;
    table.push_back(Text(Title, "IDC_TITLE", PageTitle(page, language), Yes, Either));
    // What sets the pages apart: the message, which buttons take a click, Next's caption
    // and whether the licence group shows; every page has the same controls.
    ControlExpectation message = Text(Message, "IDC_MESSAGE", L"", Yes, Either);
    // These defaults already suit the complete and failed pages, which change no button state. The
    // other cases set only what differs, so changing a default affects each page that does not
    // override it.
    State back = No, next = Yes, cancel = No;
    std::wstring nextCaption = captions.next;
    bool licence = false;
    switch (page)
    {
    case Welcome:
        message.text = FormattedEntry(IDS_WELCOME_TEXT, language);
        cancel = Yes;
        break;
    case License:
        // Replaces the whole row, since this page must hide the message and its text then does not
        // matter.
        message = AnyText(Message, "IDC_MESSAGE", No, Either);
        back = cancel = Yes;
        // The only use of `consent`; on the other pages either value gives the same table.
        next = consent == Given ? Yes : No;
        licence = true;
        break;
    case Confirm:
        message.text = FormattedEntry(IDS_CONFIRM_TEXT, language);
        back = cancel = Yes;
        break;
    case Installing:
        message.text = StringEntry(IDS_INSTALLING_TEXT, language);
        // With Back and Cancel left at their defaults, no button takes a click while the
        // installation runs.
        next = No;
        break;
    case Complete:
    case Failed:
        message.text =
            FormattedEntry(page == Complete ? IDS_COMPLETE_TEXT : IDS_FAILED_TEXT, language);
        // The Next button closes the wizard here, so its caption changes; Back and Cancel stay
        // visible but disabled.
        nextCaption = StringEntry(IDS_CLOSE, language);
        break;
    default:
        // For an unknown page the table holds just the title row, which expects "(no page)".
        return table;
    }
    table.push_back(message);
    table.push_back(Text(Back, "IDC_BACK", captions.back, Yes, back));
    table.push_back(Text(Next, "IDC_NEXT", nextCaption, Yes, next));
    table.push_back(Text(Cancel, "IDCANCEL", captions.cancel, Yes, cancel));
    AddLicenceGroup(table, captions, licence,
                    licence ? StringEntry(IDS_LICENSE_PROMPT, language) : L"");
    return table;
}

::testing::AssertionResult MatchesPageTable(HWND wizard,
                                            const std::vector<ControlExpectation>& table)
{
    std::string differences;
    for (const ControlExpectation& expected : table)
    {
        // A missing control gets one line and is skipped, as the calls below need a window; the
        // remaining rows are still checked.
        HWND control = GetDlgItem(wizard, expected.id);
        if (control == NULL)
        {
            differences += std::string("\n  ") + expected.name + ": no such control";
            continue;
        }
        // The control's own visibility, whatever its parent's.
        bool visible = (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0;
        bool enabled = IsWindowEnabled(control) != FALSE;
        std::wstring text = driver::WindowText(control);
        if (expected.checkText && text != expected.text)
            differences += std::string("\n  ") + expected.name + ": text \"" +
                           driver::Narrow(text) + "\", expected \"" +
                           driver::Narrow(expected.text) + "\"";
        // Either skips the test. Otherwise the expectation becomes a bool: for a control that is
        // shown where No is expected, true != false reports "shown, expected hidden". The enabled
        // test below works the same way.
        if (expected.visible != Either && visible != (expected.visible == Yes))
            differences += std::string("\n  ") + expected.name +
                           (visible ? ": shown, expected hidden" : ": hidden, expected shown");
        if (expected.enabled != Either && enabled != (expected.enabled == Yes))
            differences +=
                std::string("\n  ") + expected.name +
                (enabled ? ": enabled, expected disabled" : ": disabled, expected enabled");
    }
    if (differences.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the page differs:" << differences;
}

} // namespace e2e
