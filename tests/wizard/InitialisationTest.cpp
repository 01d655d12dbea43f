// What WM_INITDIALOG leaves behind in the real wizard, and the title colour.
#include "wizard/WizardFixture.h"

#include "wizard/Wizard.h"
#include "corvane_identity.h"

#include <stdlib.h>

namespace wizard_test
{
namespace
{

// Adds nothing to WizardTest, which supplies the dialog; it only gives these tests their suite
// name.
class Initialisation : public WizardTest
{
};

TEST_F(Initialisation, CaptionIconsAndWindowAreSet)
{
    wchar_t caption[128] = L"";
    GetWindowTextW(dialog, caption, 128);
    // The two literals are joined at compile time, so the version tag has to be a wide string
    // literal.
    EXPECT_STREQ(L"Corvane " CORVANE_VERSION_TAG_W, caption);
    // Two icons of their own, made from the group for their sizes (see DpiTest.cpp).
    HICON big = reinterpret_cast<HICON>(SendMessageW(dialog, WM_GETICON, ICON_BIG, 0));
    HICON small = reinterpret_cast<HICON>(SendMessageW(dialog, WM_GETICON, ICON_SMALL, 0));
    EXPECT_NE(nullptr, big);
    EXPECT_NE(nullptr, small);
    EXPECT_NE(big, small);
    // The global handle must be this window, since code outside the dialog procedure, such as the
    // install double, reaches the controls through it.
    EXPECT_EQ(dialog, WizardWindow);
    EXPECT_EQ(PageWelcome, CurrentPage);
}

TEST_F(Initialisation, RefusingIsCheckedAndCancelHasTheFocus)
{
    // Both buttons are checked, because consent must be neither given nor left without a choice
    // when the wizard opens.
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dialog, IDC_DISAGREE));
    EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(dialog, IDC_AGREE));
    EXPECT_EQ(IDCANCEL, FocusId(dialog));
}

// The expected heights hold only at 96 DPI. The fatal check for -12 ends the test at another DPI;
// the separate TitleFont test covers other heights.
TEST_F(Initialisation, TitleFontIsTheDialogFontBoldAndLarger)
{
    LOGFONTW dialogFont, titleFont;
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    // GetObjectW returns the number of bytes it filled in, so a full LOGFONTW proves that the
    // handle is a font.
    ASSERT_EQ(sizeof(dialogFont),
              static_cast<size_t>(GetObjectW(font, sizeof(dialogFont), &dialogFont)));
    ASSERT_TRUE(TitleFont.IsHeld());
    // Compares handles, not looks: the control must use the very font that TitleFont owns.
    EXPECT_EQ(reinterpret_cast<LRESULT>(TitleFont.Get()),
              SendDlgItemMessageW(dialog, IDC_TITLE, WM_GETFONT, 0, 0));
    ASSERT_EQ(sizeof(titleFont),
              static_cast<size_t>(GetObjectW(TitleFont.Get(), sizeof(titleFont), &titleFont)));
    // 9 points at 96 dots per inch: -12, which must give -16 (not -17).
    ASSERT_EQ(-12, dialogFont.lfHeight);
    // 16 pixels are 12 points at 96 DPI (12 * 96 / 72), a third more than the dialog's 9 points.
    EXPECT_EQ(-16, titleFont.lfHeight);
    EXPECT_EQ(FW_BOLD, titleFont.lfWeight);
    EXPECT_EQ(dialogFont.lfWidth, titleFont.lfWidth);
    EXPECT_EQ(dialogFont.lfItalic, titleFont.lfItalic);
    EXPECT_EQ(dialogFont.lfCharSet, titleFont.lfCharSet);
    EXPECT_STREQ(dialogFont.lfFaceName, titleFont.lfFaceName);
    // Only the title: the body keeps the dialog font.
    EXPECT_EQ(reinterpret_cast<LRESULT>(font),
              SendDlgItemMessageW(dialog, IDC_MESSAGE, WM_GETFONT, 0, 0));
}

TEST_F(Initialisation, OnlyTheTitleGetsTheWhiteBrush)
{
    // A memory device context is enough, as the procedure is called directly and nothing is
    // painted. The unusual colours make any change by the handler show up below.
    HDC dc = CreateCompatibleDC(NULL);
    SetTextColor(dc, RGB(1, 2, 3));
    SetBkColor(dc, RGB(4, 5, 6));
    SetBkMode(dc, OPAQUE);
    WPARAM wParam = reinterpret_cast<WPARAM>(dc);
    // For WM_CTLCOLORSTATIC a dialog procedure returns the brush itself as its result, so the
    // return value can be compared with the handle.
    EXPECT_EQ(reinterpret_cast<INT_PTR>(WhiteBrush.Get()),
              WizardDialogProc(dialog, WM_CTLCOLORSTATIC, wParam,
                               reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_TITLE))));
    // Zero leaves the default colours in place. The radio button is included because such buttons
    // also send WM_CTLCOLORSTATIC.
    for (int id : {IDC_MESSAGE, IDC_LICENSE_PROMPT, IDC_DISAGREE})
        EXPECT_EQ(0, WizardDialogProc(dialog, WM_CTLCOLORSTATIC, wParam,
                                      reinterpret_cast<LPARAM>(GetDlgItem(dialog, id))))
            << "id " << id;
    // The device context is not touched.
    EXPECT_EQ(RGB(1, 2, 3), GetTextColor(dc));
    EXPECT_EQ(RGB(4, 5, 6), GetBkColor(dc));
    EXPECT_EQ(OPAQUE, GetBkMode(dc));
    DeleteDC(dc);
}

TEST_F(Initialisation, UnknownMessagesAreLeftToTheDialogManager)
{
    // Zero from a dialog procedure means the message was not handled.
    EXPECT_EQ(0, WizardDialogProc(dialog, WM_APP + 3, 0, 0));
    EXPECT_EQ(0, WizardDialogProc(dialog, WM_COMMAND, MAKEWPARAM(IDC_LICENSE_TEXT, EN_CHANGE), 0));
    // The dialog manager sends IDOK when Enter is pressed and there is no default button, so this
    // must neither turn the page nor close the wizard.
    EXPECT_EQ(0, WizardDialogProc(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0));
    EXPECT_EQ(PageWelcome, CurrentPage);
    EXPECT_TRUE(IsWindowVisible(dialog));
}

// Whatever the dialog font, the title is that font, bold and larger, and measured the
// same way (a negative height is the characters', a positive one the cell's).
TEST(TitleFont, IsTheDialogFontBoldAndLargerInTheSameMeasure)
{
    // Two heights of each sign, so both ways of measuring are covered.
    for (LONG height : {-12L, -15L, 11L, 16L})
    {
        LOGFONTW base;
        // Fields not set below stay zero, which asks for the defaults.
        ZeroMemory(&base, sizeof(base));
        base.lfHeight = height;
        base.lfItalic = TRUE;
        base.lfCharSet = SHIFTJIS_CHARSET;
        lstrcpyW(base.lfFaceName, L"MS Shell Dlg");
        OwnedGdi<HFONT> dialogFont(CreateFontIndirectW(&base));
        OwnedGdi<HFONT> title(CreateTitleFont(dialogFont.Get()));
        ASSERT_TRUE(title.IsHeld());
        LOGFONTW got;
        GetObjectW(title.Get(), sizeof(got), &got);
        EXPECT_EQ(height < 0, got.lfHeight < 0) << "from " << height;
        // Sizes are compared without their sign, since a larger font of negative height is the
        // smaller number: -16 is less than -12.
        EXPECT_GT(labs(got.lfHeight), labs(height)) << "from " << height;
        EXPECT_EQ(FW_BOLD, got.lfWeight);
        EXPECT_EQ(TRUE, got.lfItalic);
        EXPECT_EQ(SHIFTJIS_CHARSET, got.lfCharSet);
        EXPECT_STREQ(L"MS Shell Dlg", got.lfFaceName);
    }
}

} // namespace
} // namespace wizard_test
