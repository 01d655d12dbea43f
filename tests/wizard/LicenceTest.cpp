// The licence view of the real wizard, filled from license.rtf in the WorkFolder.
#include "harness/Driver.h"
#include "harness/Keys.h"
#include "wizard/WizardFixture.h"

#include "wizard/Wizard.h"

#include <richedit.h>

namespace wizard_test
{
namespace
{

const char FormattedRtf[] = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20"
                            "{\\b Corvane licence}\\par Plain terms.\\par}";
// Shift-JIS escapes, as a Japanese licence stores its text: "使用許諾".
const char JapaneseRtf[] = "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 "
                           "MS UI Gothic;}}\\f0 \\'8e\\'67\\'97\\'70\\'8b\\'96\\'91\\'f8\\par}";
const char UnicodeRtf[] =
    "{\\rtf1\\ansi\\ansicpg932\\deff0\\uc1{\\fonttbl{\\f0\\fmodern\\fcharset128 "
    "MS Gothic;}}\\f0 \\u20351?\\u29992?\\u-30159?\\u-29954?\\par}";

// The view's text with its line ends as "\n" and the last one dropped.
std::wstring ViewText(HWND dialog)
{
    std::wstring text = Text(dialog, IDC_LICENSE_TEXT), out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == L'\r')
        {
            out.push_back(L'\n');
            if (i + 1 < text.size() && text[i + 1] == L'\n')
                ++i;
        }
        else
        {
            out.push_back(text[i]);
        }
    }
    while (!out.empty() && out.back() == L'\n')
        out.pop_back();
    return out;
}

class LicenceView : public ::testing::Test
{
  protected:
    // Opens the wizard over a work folder holding `file` as license.rtf (none when null).
    void Open(const char* folder, const std::string* file)
    {
        std::wstring work = ScratchSubfolder(std::wstring(folder, folder + strlen(folder)).c_str());
        if (file != nullptr)
        {
            ASSERT_TRUE(driver::WriteWholeFile(work + L"\\License.rtf", *file));
        }
        PrepareSetupState(work);
        dialog = CreateWizard();
        ASSERT_NE(nullptr, dialog);
    }
    void TearDown() override
    {
        DestroyWizard(dialog);
    }
    HWND dialog = NULL;
};

TEST_F(LicenceView, RtfShowsAsFormattedTextWithTheCaretAtTheStart)
{
    std::string rtf = FormattedRtf;
    Open("formatted", &rtf);
    HWND view = GetDlgItem(dialog, IDC_LICENSE_TEXT);
    DWORD start = 1, end = 1;
    SendMessageW(view, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(0u, start);
    EXPECT_EQ(0u, end);
    // The text alone, not the RTF source.
    EXPECT_EQ(std::wstring(L"Corvane licence\nPlain terms."), ViewText(dialog));
    CHARFORMAT2W format;
    ZeroMemory(&format, sizeof(format));
    format.cbSize = sizeof(format);
    SendMessageW(view, EM_SETSEL, 0, 7);
    SendMessageW(view, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    EXPECT_TRUE((format.dwMask & CFM_BOLD) && (format.dwEffects & CFE_BOLD));
    SendMessageW(view, EM_SETSEL, 17, 22);
    SendMessageW(view, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    EXPECT_TRUE((format.dwMask & CFM_BOLD) && !(format.dwEffects & CFE_BOLD));
}

TEST_F(LicenceView, JapaneseTextReadsAsWritten)
{
    // Shift-JIS escapes in their code page, and Unicode escapes with an ANSI fallback.
    const struct
    {
        const char* folder;
        const char* rtf;
    } rows[] = {{"shift-jis", JapaneseRtf}, {"unicode", UnicodeRtf}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.folder);
        std::string rtf = row.rtf;
        Open(row.folder, &rtf);
        EXPECT_EQ(std::wstring(L"使用許諾"), ViewText(dialog));
        DestroyWizard(dialog);
        dialog = NULL;
    }
}

TEST_F(LicenceView, EmptyOrMissingFileGivesAnEmptyViewAndAWorkingWizard)
{
    const std::string empty;
    const struct
    {
        const char* folder;
        const std::string* file;
    } rows[] = {{"empty", &empty}, {"missing", nullptr}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.folder);
        Open(row.folder, row.file);
        EXPECT_EQ(std::wstring(), Text(dialog, IDC_LICENSE_TEXT));
        Click(dialog, IDC_NEXT);
        EXPECT_EQ(PageLicense, CurrentPage);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_NEXT)));
        Click(dialog, IDC_AGREE);
        Click(dialog, IDC_NEXT);
        EXPECT_EQ(PageConfirm, CurrentPage);
        DestroyWizard(dialog);
        dialog = NULL;
    }
}

TEST_F(LicenceView, APathThatWouldNotFitCountsAsMissing)
{
    // A work folder of 251 characters: "\license.rtf" would end at 263, past the 260
    // of the path buffer. Cut short to 259 it would name the decoy "license" here.
    std::wstring folder = ScratchSubfolder(L"long");
    while (folder.size() < 251)
    {
        size_t step = 251 - folder.size() - 1;
        if (step > 60)
            step = 60;
        folder += L"\\" + std::wstring(step, L'd');
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), NULL) ||
                    GetLastError() == ERROR_ALREADY_EXISTS);
    }
    ASSERT_EQ(251u, folder.size());
    ASSERT_TRUE(driver::WriteWholeFile(folder + L"\\license", "{\\rtf1\\ansi Cut short.\\par}"));
    PrepareSetupState(folder);
    dialog = CreateWizard();
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(std::wstring(), Text(dialog, IDC_LICENSE_TEXT));
}

// A licence of many paragraphs, longer than the view at any DPI.
std::string LongRtf()
{
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 ";
    for (int i = 1; i <= 60; ++i)
        rtf += "Clause " + std::to_string(i) + " of the licence.\\par ";
    return rtf + "The end.\\par}";
}

// The first line the view shows.
int FirstLine(HWND dialog)
{
    return static_cast<int>(
        SendDlgItemMessageW(dialog, IDC_LICENSE_TEXT, EM_GETFIRSTVISIBLELINE, 0, 0));
}

// Whether the view shows the licence's last line.
bool ShowsTheEnd(HWND dialog)
{
    HWND view = GetDlgItem(dialog, IDC_LICENSE_TEXT);
    int last = GetWindowTextLengthW(view) - 1;
    POINTL where = {0, 0};
    SendMessageW(view, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&where), last);
    RECT client;
    GetClientRect(view, &client);
    return last > 0 && where.y >= 0 && where.y < client.bottom;
}

// A key pressed for real, and the dialog left to handle it.
void PressKey(WORD key, int modifiers = keys::Plain)
{
    ASSERT_TRUE(keys::Press(key, modifiers));
    for (int round = 0; round < 50 && (round < 3 || GetQueueStatus(QS_INPUT) != 0); ++round)
    {
        Sleep(5);
        Pump();
    }
}

TEST_F(LicenceView, PageKeysScrollTheLicenceWhereverTheFocusIs)
{
    std::string rtf = LongRtf();
    Open("keys", &rtf);
    ASSERT_TRUE(keys::BringToFront(dialog));
    Click(dialog, IDC_NEXT);
    ASSERT_EQ(PageLicense, CurrentPage);
    ASSERT_EQ(IDCANCEL, FocusId(dialog));
    ASSERT_EQ(0, FirstLine(dialog));
    ASSERT_FALSE(ShowsTheEnd(dialog));

    // PageDown to the end from Cancel, which keeps the focus.
    int pages = 0;
    while (!ShowsTheEnd(dialog) && pages < 100)
    {
        int before = FirstLine(dialog);
        PressKey(VK_NEXT);
        ASSERT_GT(FirstLine(dialog), before) << "PageDown did not scroll";
        ++pages;
    }
    EXPECT_TRUE(ShowsTheEnd(dialog));
    EXPECT_GT(pages, 1);
    EXPECT_EQ(IDCANCEL, FocusId(dialog));

    // Reading: Up and Down go line by line; PageUp, Ctrl+Home and Ctrl+End.
    int end = FirstLine(dialog);
    PressKey(VK_PRIOR);
    int page = FirstLine(dialog);
    EXPECT_LT(page, end);
    HWND view = GetDlgItem(dialog, IDC_LICENSE_TEXT);
    int position = GetScrollPos(view, SB_VERT);
    PressKey(VK_DOWN);
    int down = GetScrollPos(view, SB_VERT);
    EXPECT_GT(down, position);
    PressKey(VK_UP);
    EXPECT_LT(GetScrollPos(view, SB_VERT), down);
    PressKey(VK_HOME, keys::Ctrl);
    EXPECT_EQ(0, FirstLine(dialog));
    PressKey(VK_END, keys::Ctrl);
    EXPECT_TRUE(ShowsTheEnd(dialog));
    EXPECT_EQ(IDCANCEL, FocusId(dialog));

    // From a radio button too; there, before any page key, Down keeps choosing.
    PressKey(VK_HOME, keys::Ctrl);
    SetFocus(GetDlgItem(dialog, IDC_DISAGREE));
    PressKey(VK_NEXT);
    EXPECT_GT(FirstLine(dialog), 0);
    EXPECT_EQ(IDC_DISAGREE, FocusId(dialog));
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dialog, IDC_DISAGREE));
}

TEST_F(LicenceView, TabOrderStaysCancelBackNext)
{
    std::string rtf = LongRtf();
    Open("tabs", &rtf);
    ASSERT_TRUE(keys::BringToFront(dialog));
    Click(dialog, IDC_NEXT);
    ASSERT_EQ(IDCANCEL, FocusId(dialog));
    // Next waits for consent: Tab goes from Cancel to Back, then to the chosen radio
    // button (a checked radio button is a tab stop), and round.
    const int order[] = {IDC_BACK, IDC_DISAGREE, IDCANCEL};
    for (int id : order)
    {
        PressKey(VK_TAB);
        EXPECT_EQ(id, FocusId(dialog));
    }
    // The keys that are not the licence's keep their meaning: Up and Down before any
    // page key move nothing in the view.
    PressKey(VK_DOWN);
    EXPECT_EQ(0, FirstLine(dialog));
}

} // namespace
} // namespace wizard_test
