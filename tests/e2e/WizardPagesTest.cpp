// A person reads every page of the wizard and moves back and forth through it.
#include "e2e/Inputs.h"
#include "e2e/Machine.h"
#include "e2e/Scenario.h"

namespace e2e
{
namespace
{

// Each test starts a setup of its own, waits for the wizard window before it touches a control,
// and then steps through the pages. A step that must succeed for the next one to make sense is
// asserted, so a failure stops the test there. Two tests let the installation finish, press Close
// and expect exit code 0; the other two leave by Cancel and expect 1.
const int IdCancel = IDCANCEL;
const int IdDisagree = 1006;
const int IdAgree = 1007;

TEST(WizardPages, EveryPageOfAnInstallationShowsItsTextsAndControls)
{
    SetupRun setup;
    ASSERT_TRUE(StartSetup(setup));
    ASSERT_TRUE(WaitForWizard(setup));
    EXPECT_EQ(std::wstring(expected::SetupTitle()), driver::WindowText(setup.wizard));
    // Centred on the desktop, the halves rounded toward zero.
    RECT desktop, window;
    GetWindowRect(GetDesktopWindow(), &desktop);
    GetWindowRect(setup.wizard, &window);
    // The division drops the fraction: a desktop 1024 wide and a window 503 wide leave 521, so the
    // left edge must be at 260. A window 3 pixels wider than the desktop gives -1, not -2.
    EXPECT_EQ(desktop.left + ((desktop.right - desktop.left) - (window.right - window.left)) / 2,
              window.left);
    EXPECT_EQ(desktop.top + ((desktop.bottom - desktop.top) - (window.bottom - window.top)) / 2,
              window.top);

    EXPECT_TRUE(ShowsPage(setup, Welcome));
    ASSERT_TRUE(Next(setup));
    EXPECT_TRUE(ShowsPage(setup, License, NotGiven));
    ASSERT_TRUE(Agree(setup));
    EXPECT_TRUE(ShowsPage(setup, License, Given));
    ASSERT_TRUE(Next(setup));
    EXPECT_TRUE(ShowsPage(setup, Confirm));
    // Next on the confirmation page sets the progress page before the worker
    // starts; the worker reports no sooner than a second later.
    ASSERT_TRUE(Next(setup));
    EXPECT_TRUE(ShowsPage(setup, Installing));
    ASSERT_TRUE(WaitForPage(setup, Complete, InstallCeiling));
    EXPECT_TRUE(ShowsPage(setup, Complete));
    ASSERT_TRUE(Close(setup));
    EXPECT_EQ(0, WaitForExit(setup));
}

TEST(WizardPages, ConsentGatesNextAndSurvivesBackAndNext)
{
    SetupRun setup;
    ASSERT_TRUE(StartSetup(setup));
    ASSERT_TRUE(WaitForWizard(setup));
    EXPECT_EQ(GetDlgItem(setup.wizard, IdCancel), FocusedControl(setup))
        << "the welcome page puts the focus on Cancel";

    ASSERT_TRUE(Next(setup));
    // Nothing has been chosen yet, so this pins the state on the first visit: refusal is
    // preselected and consent has to be given by hand.
    EXPECT_TRUE(IsChecked(setup, IdDisagree));
    EXPECT_FALSE(IsChecked(setup, IdAgree));
    EXPECT_TRUE(ShowsPage(setup, License, NotGiven));
    EXPECT_EQ(GetDlgItem(setup.wizard, IdCancel), FocusedControl(setup))
        << "the licence page puts the focus on Cancel, not on Next";

    ASSERT_TRUE(Agree(setup));
    EXPECT_FALSE(IsChecked(setup, IdDisagree)) << "the radio buttons are one group";
    EXPECT_TRUE(ShowsPage(setup, License, Given));
    // Consent can be taken back: choosing the other button must bring the page back to its state
    // without consent.
    ASSERT_TRUE(Disagree(setup));
    EXPECT_FALSE(IsChecked(setup, IdAgree));
    EXPECT_TRUE(ShowsPage(setup, License, NotGiven));
    ASSERT_TRUE(Agree(setup));

    // Back to the welcome page and forth again: the choice stays.
    ASSERT_TRUE(Back(setup));
    EXPECT_TRUE(ShowsPage(setup, Welcome));
    EXPECT_EQ(GetDlgItem(setup.wizard, IdCancel), FocusedControl(setup));
    ASSERT_TRUE(Next(setup));
    EXPECT_TRUE(IsChecked(setup, IdAgree));
    EXPECT_TRUE(ShowsPage(setup, License, Given));

    // Back from the confirmation page shows the licence group again.
    ASSERT_TRUE(Next(setup));
    EXPECT_TRUE(ShowsPage(setup, Confirm));
    ASSERT_TRUE(Back(setup));
    EXPECT_TRUE(ShowsPage(setup, License, Given));
    ASSERT_TRUE(Disagree(setup));
    // The refused step must leave the wizard on the licence page, because the Agree and Next that
    // follow go on from there to the confirmation page.
    ASSERT_FALSE(Next(setup)) << "Next must not be clickable without consent";
    ASSERT_TRUE(Agree(setup));
    ASSERT_TRUE(Next(setup));
    EXPECT_TRUE(ShowsPage(setup, Confirm));

    ASSERT_TRUE(Cancel(setup));
    EXPECT_EQ(1, WaitForExit(setup));
}

// One marker is enough for a hit. The search for \par also catches longer control words that begin
// with it, such as \pard.
bool ContainsRtfSource(const std::wstring& text)
{
    return text.find(L"{\\rtf") != std::wstring::npos ||
           text.find(L"\\par") != std::wstring::npos ||
           text.find(L"\\fonttbl") != std::wstring::npos;
}

// Works on its own copy, so the caller's text stays as it was. Breaks and spaces inside the text
// are kept, and a text made only of them comes back empty.
std::wstring WithoutTrailingBreaks(std::wstring text)
{
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    return text;
}

// Equal texts, or where they first part, briefly.
::testing::AssertionResult SameText(const std::wstring& expected, const std::wstring& shown)
{
    if (expected == shown)
        return ::testing::AssertionSuccess();
    // Ends at the first difference, or at the shorter length when one text begins the other: "abc"
    // against "abcd" gives 3.
    size_t at = 0;
    while (at < expected.size() && at < shown.size() && expected[at] == shown[at])
        ++at;
    // Starts the excerpt up to 20 characters before the difference: 50 gives 30, while 5 gives 0,
    // since the unsigned subtraction would wrap. It never exceeds either length, so both substr
    // calls stay in range.
    size_t from = at > 20 ? at - 20 : 0;
    return ::testing::AssertionFailure()
           << "the texts part at character " << at << " of " << expected.size() << ": expected \""
           << driver::Narrow(expected.substr(from, 60)) << "\", shown \""
           << driver::Narrow(shown.substr(from, 60)) << "\"";
}

TEST(WizardPages, LicenceViewShowsThePlainTextOfTheLanguagesLicence)
{
    const InstalledFile& licence = InstalledFiles[2];
    // The licence is picked by its position in the table; this stops the test if the order
    // changes.
    ASSERT_EQ(std::wstring(L"License.rtf"), licence.name);
    Language language = ExpectedLanguage();
    Language other = language == English ? Japanese : English;
    std::string ownRtf, otherRtf;
    ASSERT_TRUE(driver::ReadWholeFile(InputPath(licence, language), ownRtf));
    ASSERT_TRUE(driver::ReadWholeFile(InputPath(licence, other), otherRtf));
    std::wstring ownText = WithoutTrailingBreaks(RtfPlainText(ownRtf));
    std::wstring otherText = WithoutTrailingBreaks(RtfPlainText(otherRtf));
    // These two checks give the comparison below its meaning: an empty input would match an empty
    // view, and equal variants would hide a licence in the wrong language.
    ASSERT_FALSE(ownText.empty()) << "the licence input reads as no text";
    ASSERT_NE(ownText, otherText) << "the two licence variants read the same";

    SetupRun setup;
    ASSERT_TRUE(StartSetup(setup));
    ASSERT_TRUE(WaitForWizard(setup));
    ASSERT_TRUE(Next(setup));
    ASSERT_TRUE(ShowsPage(setup, License, NotGiven));

    std::wstring shown = LicenceViewText(setup);
    EXPECT_FALSE(ContainsRtfSource(shown))
        << "the view shows RTF source: " << driver::Narrow(shown.substr(0, 200));
    EXPECT_TRUE(SameText(ownText, WithoutTrailingBreaks(shown)))
        << "the view does not hold the " << driver::Narrow(LanguageFolder(language)) << " licence";
    if (language == Japanese)
    {
        bool japanese = false;
        // One character from the hiragana and katakana blocks (3040 to 30FF) or the main block of
        // kanji (4E00 to 9FFF) is enough; U+65E5, for example, counts.
        for (wchar_t c : shown)
            japanese = japanese || (c >= 0x3040 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF);
        EXPECT_TRUE(japanese) << "no kana or kanji in the Japanese licence view";
    }
    // The caret starts at the top of the licence.
    DWORD start = 1, end = 1;
    // Both values start at 1, so a message that fills in nothing fails the checks below instead of
    // passing as a caret at 0.
    SendMessageW(GetDlgItem(setup.wizard, 1005), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(0u, start);
    EXPECT_EQ(0u, end);

    ASSERT_TRUE(Cancel(setup));
    EXPECT_EQ(1, WaitForExit(setup));
}

// The ways a window is closed besides Cancel, each as the dialog receives it.
struct CloseRequest
{
    const char* what;
    UINT message;
    WPARAM wParam;
};
// The lParam is not kept here because the WM_COMMAND case needs the handle of a button in the
// running wizard.
const CloseRequest CloseRequests[] = {
    {"the close box (WM_CLOSE)", WM_CLOSE, 0},
    {"the system menu's Close (SC_CLOSE)", WM_SYSCOMMAND, SC_CLOSE},
    {"Esc (IDCANCEL from the dialog manager)", WM_COMMAND, IDCANCEL},
};

TEST(WizardPages, ProgressPageCannotBeClosedWhileTheWorkerRuns)
{
    SetupRun setup;
    ASSERT_TRUE(StartSetup(setup));
    ASSERT_TRUE(WaitForWizard(setup));
    ASSERT_TRUE(GoToPage(setup, Confirm));
    ASSERT_TRUE(Next(setup));
    ASSERT_TRUE(ShowsPage(setup, Installing));

    // The worker needs a second at least before it reports: all of these reach
    // the wizard while it runs.
    for (const CloseRequest& request : CloseRequests)
    {
        SCOPED_TRACE(request.what);
        DWORD_PTR result = 0;
        // A button's WM_COMMAND carries its window handle in lParam; the other two requests pass
        // 0.
        LPARAM lParam = request.message == WM_COMMAND
                            ? reinterpret_cast<LPARAM>(GetDlgItem(setup.wizard, IDCANCEL))
                            : 0;
        // Sent with a time limit, so a wizard that stops answering cannot block the test for good.
        // Whether the request was ignored is judged by the window still being open, not by the
        // result.
        SendMessageTimeoutW(setup.wizard, request.message, request.wParam, lParam, SMTO_NORMAL,
                            StepCeiling, &result);
        EXPECT_TRUE(WizardIsOpen(setup)) << "the wizard ended while the worker ran";
    }
    ASSERT_TRUE(WaitForPage(setup, Complete, InstallCeiling));
    EXPECT_TRUE(ShowsPage(setup, Complete));
    // The registry key shows that the installation really got through, beyond what the last page
    // says.
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath())) << "the worker did not finish";
    ASSERT_TRUE(Close(setup));
    EXPECT_EQ(0, WaitForExit(setup));
    EXPECT_TRUE(WorkFolders().empty());
}

} // namespace
} // namespace e2e
