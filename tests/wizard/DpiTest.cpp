// The wizard at the DPI the run's screen has (CORVANE_TEST_DPI, set by the runner):
// on every page the banner drawn for that DPI, at its size, where the template puts
// it, and every text of the page whole in its control; the caption's icons made for
// the system's icon sizes.
#include "wizard/WizardFixture.h"
#include "wizard/InstallDouble.h"

#include "common/Owned.h"
#include "harness/Driver.h"
#include "wizard/Wizard.h"

#include <stdlib.h>

#include <string>

namespace wizard_test
{
namespace
{

int RunDpi()
{
    return _wtoi(driver::Environment(L"CORVANE_TEST_DPI").c_str());
}

int ScreenDpi()
{
    HDC screen = GetDC(NULL);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(NULL, screen);
    return dpi;
}

SIZE IconSize(HICON icon)
{
    SIZE size = {0, 0};
    ICONINFO info;
    if (icon == NULL || !GetIconInfo(icon, &info))
        return size;
    OwnedGdi<HBITMAP> color(info.hbmColor), mask(info.hbmMask); // the caller's copies
    BITMAP bitmap;
    GetObjectW(info.hbmColor != NULL ? info.hbmColor : info.hbmMask, sizeof(bitmap), &bitmap);
    size.cx = bitmap.bmWidth;
    size.cy = info.hbmColor != NULL ? bitmap.bmHeight : bitmap.bmHeight / 2;
    return size;
}

// The children of the dialog that have no id: the band, the two lines and the banner.
HWND StaticOfType(HWND dialog, LONG type)
{
    for (HWND child = GetWindow(dialog, GW_CHILD); child != NULL;
         child = GetWindow(child, GW_HWNDNEXT))
    {
        wchar_t name[16] = L"";
        GetClassNameW(child, name, 16);
        if (lstrcmpiW(name, L"Static") == 0 &&
            (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == type)
            return child;
    }
    return NULL;
}

RECT ClientRectOf(HWND dialog, HWND control)
{
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(NULL, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The banner drawn for the DPI: 48 pixels at 96 DPI, the nearest variant elsewhere.
int BannerPixels(int dpi)
{
    const int dpis[] = {96, 120, 144, 192};
    int nearest = 96;
    for (int d : dpis)
        if (abs(d - dpi) < abs(nearest - dpi))
            nearest = d;
    return 48 * nearest / 96;
}

// The banner is drawn for the screen's DPI, fills its place in the header band, and is
// on the screen as its bitmap is (not stretched, not cut).
void ExpectBannerAtItsSize(HWND dialog, int dpi)
{
    HWND banner = StaticOfType(dialog, SS_BITMAP);
    ASSERT_NE(nullptr, banner);
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(SendMessageW(banner, STM_GETIMAGE, IMAGE_BITMAP, 0));
    ASSERT_NE(nullptr, bitmap);
    BITMAP info;
    ASSERT_NE(0, GetObjectW(bitmap, sizeof(info), &info));
    int pixels = BannerPixels(dpi);
    EXPECT_EQ(pixels, info.bmWidth);
    EXPECT_EQ(pixels, info.bmHeight);

    RECT shown = ClientRectOf(dialog, banner);
    EXPECT_EQ(pixels, shown.right - shown.left);
    EXPECT_EQ(pixels, shown.bottom - shown.top);
    // The template's place, 24 x 21 units at 239, 6: the banner starts there and covers it.
    RECT place = {239, 6, 239 + 24, 6 + 21};
    MapDialogRect(dialog, &place);
    EXPECT_EQ(place.left, shown.left);
    EXPECT_EQ(place.top, shown.top);
    EXPECT_GE(shown.right, place.right) << "the banner is narrower than its place";
    EXPECT_GE(shown.bottom, place.bottom) << "the banner is lower than its place";
    // Within the white band and the dialog, clear of the title.
    RECT client;
    GetClientRect(dialog, &client);
    EXPECT_TRUE(Inside(shown, client));
    HWND band = StaticOfType(dialog, SS_WHITERECT);
    ASSERT_NE(nullptr, band);
    EXPECT_TRUE(Inside(shown, ClientRectOf(dialog, band)));
    EXPECT_GE(shown.left, ClientRectOf(dialog, GetDlgItem(dialog, IDC_TITLE)).right);

    // What the screen shows there is the bitmap, pixel for pixel.
    UpdateWindow(dialog);
    HDC screen = GetDC(banner);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    int differing = 0;
    for (int y = 0; y < pixels; y += 3)
        for (int x = 0; x < pixels; x += 3)
            if (GetPixel(screen, x, y) != GetPixel(memory, x, y))
                ++differing;
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(banner, screen);
    EXPECT_EQ(0, differing) << "pixels of the banner on the screen differ from its bitmap";
}

// Whether the control's text, drawn in its font, fits its client area.
::testing::AssertionResult TextFits(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    std::wstring text = Text(dialog, id);
    RECT client;
    GetClientRect(control, &client);
    LONG style = GetWindowLongW(control, GWL_STYLE);
    wchar_t name[16] = L"";
    GetClassNameW(control, name, 16);
    bool button = lstrcmpiW(name, L"Button") == 0;
    bool radio = button && (style & BS_TYPEMASK) == BS_AUTORADIOBUTTON;

    HDC dc = GetDC(control);
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT need = {0, 0, client.right, 0};
    UINT format = DT_CALCRECT | (button ? DT_SINGLELINE : DT_WORDBREAK | DT_EXPANDTABS);
    DrawTextW(dc, text.c_str(), -1, &need, format);
    SelectObject(dc, old);
    ReleaseDC(control, dc);

    // A push button draws inside its edges and focus ring; a radio button after its circle.
    int room = client.right;
    if (radio)
        room -= GetSystemMetrics(SM_CXMENUCHECK) + GetSystemMetrics(SM_CXEDGE);
    else if (button)
        room -= 4 * GetSystemMetrics(SM_CXEDGE);
    if (need.right > room || need.bottom > client.bottom)
        return ::testing::AssertionFailure()
               << "control " << id << " needs " << need.right << " x " << need.bottom
               << " pixels for its text, has " << room << " x " << client.bottom;
    return ::testing::AssertionSuccess();
}

void ExpectNoClippedText(HWND dialog)
{
    const int ids[] = {IDC_TITLE, IDC_MESSAGE, IDC_LICENSE_PROMPT, IDCANCEL,
                       IDC_BACK,  IDC_NEXT,    IDC_DISAGREE,       IDC_AGREE};
    for (int id : ids)
    {
        if (IsWindowVisible(GetDlgItem(dialog, id)))
        {
            EXPECT_TRUE(TextFits(dialog, id));
        }
    }
}

class DpiLayout : public WizardTest
{
};

TEST_F(DpiLayout, TheScreenHasTheDpiOfTheRun)
{
    ASSERT_GT(RunDpi(), 0) << "CORVANE_TEST_DPI is not set";
    EXPECT_EQ(RunDpi(), ScreenDpi());
}

TEST_F(DpiLayout, CaptionIconsAreTheGroupsImagesForTheirSizes)
{
    SIZE big = IconSize(reinterpret_cast<HICON>(SendMessageW(dialog, WM_GETICON, ICON_BIG, 0)));
    SIZE small = IconSize(reinterpret_cast<HICON>(SendMessageW(dialog, WM_GETICON, ICON_SMALL, 0)));
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), big.cx);
    EXPECT_EQ(GetSystemMetrics(SM_CYICON), big.cy);
    EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), small.cx);
    EXPECT_EQ(GetSystemMetrics(SM_CYSMICON), small.cy);
}

TEST_F(DpiLayout, EveryPageShowsTheBannerAtItsSizeAndNoClippedText)
{
    int dpi = ScreenDpi();
    const struct
    {
        WizardPage page;
        bool reported; // reached by the worker's report from the installing page
    } pages[] = {
        {PageWelcome, false},    {PageLicense, false}, {PageConfirm, false},
        {PageInstalling, false}, {PageComplete, true}, {PageFailed, true},
    };
    for (const auto& item : pages)
    {
        SCOPED_TRACE("page " + std::to_string(item.page));
        if (item.page == PageLicense)
            Click(dialog, IDC_NEXT);
        if (item.page == PageConfirm)
        {
            Click(dialog, IDC_AGREE);
            Click(dialog, IDC_NEXT);
        }
        if (item.page == PageInstalling)
            Click(dialog, IDC_NEXT);
        if (item.reported)
        {
            // The completion and failure pages, each from the installing page.
            DestroyWizard(dialog);
            PrepareSetupState(ScratchSubfolder(L"work"));
            dialog = CreateWizard();
            ASSERT_NE(nullptr, dialog);
            Click(dialog, IDC_NEXT);
            Click(dialog, IDC_AGREE);
            Click(dialog, IDC_NEXT);
            Click(dialog, IDC_NEXT);
            install_double::Report(dialog, item.page);
            Pump();
        }
        ASSERT_EQ(item.page, CurrentPage);
        ExpectBannerAtItsSize(dialog, dpi);
        ExpectNoClippedText(dialog);
    }
}

} // namespace
} // namespace wizard_test
