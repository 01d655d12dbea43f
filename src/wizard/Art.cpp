// src/wizard/Art.cpp: the banner and the caption's icons, made for the screen's DPI.
#include "wizard/Wizard.h"
#include "wizard/WizardParts.h"

namespace
{

// The banner drawn for each DPI, its side in pixels; 119 is the one for 96 DPI, a plain
// bitmap, the others are packed.
struct BannerVariant
{
    int dpi;
    WORD id;
    int pixels;
};
const BannerVariant Banners[] = {
    {96, IDB_BANNER, 48},
    {120, IDB_BANNER_120, 60},
    {144, IDB_BANNER_144, 72},
    {192, IDB_BANNER_192, 96},
};

// Owned by the wizard while its window lives.
HICON BigIcon = NULL;
HICON SmallIcon = NULL;
HBITMAP Banner = NULL;
HBITMAP TemplateBanner = NULL; // what the static loaded from the template, given back

int ScreenDpi()
{
    HDC screen = GetDC(NULL);
    int dpi = screen != NULL ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen != NULL)
        ReleaseDC(NULL, screen);
    return dpi > 0 ? dpi : 96;
}

// The static of the header band that shows a bitmap; it has no id of its own.
HWND BannerStatic(HWND window)
{
    for (HWND child = GetWindow(window, GW_CHILD); child != NULL;
         child = GetWindow(child, GW_HWNDNEXT))
    {
        wchar_t name[16];
        if (GetClassNameW(child, name, 16) == 0 || lstrcmpiW(name, L"Static") != 0)
            continue;
        if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP)
            return child;
    }
    return NULL;
}

HICON LoadSetupIcon(int widthMetric, int heightMetric)
{
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(NULL), MAKEINTRESOURCEW(IDI_SETUP),
                                         IMAGE_ICON, GetSystemMetrics(widthMetric),
                                         GetSystemMetrics(heightMetric), LR_DEFAULTCOLOR));
}

// The nearest of the banners drawn for 96, 120, 144 and 192 DPI.
const BannerVariant& NearestBanner(int dpi)
{
    const BannerVariant* nearest = &Banners[0];
    for (const BannerVariant& variant : Banners)
    {
        int distance = variant.dpi > dpi ? variant.dpi - dpi : dpi - variant.dpi;
        int best = nearest->dpi > dpi ? nearest->dpi - dpi : dpi - nearest->dpi;
        if (distance < best)
            nearest = &variant;
    }
    return *nearest;
}

} // namespace

void ShowArtForDpi(HWND window)
{
    // The group's own images for the two sizes, rather than one scaled to both; the
    // setup's icon stands in where an image cannot be made.
    BigIcon = LoadSetupIcon(SM_CXICON, SM_CYICON);
    SmallIcon = LoadSetupIcon(SM_CXSMICON, SM_CYSMICON);
    SendMessageW(window, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(BigIcon != NULL ? BigIcon : SetupIcon));
    SendMessageW(window, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(SmallIcon != NULL ? SmallIcon : SetupIcon));

    // At 96 DPI the static shows 119 from the template as it is, and nothing is decoded;
    // elsewhere it gets the banner drawn for the place's size there, and takes that size.
    // Where that one cannot be decoded, 119 from the template stays.
    const BannerVariant& variant = NearestBanner(ScreenDpi());
    HWND banner = BannerStatic(window);
    if (variant.id == IDB_BANNER || banner == NULL)
        return;
    Banner = LoadPackedBanner(GetModuleHandleW(NULL), variant.id, variant.pixels);
    if (Banner != NULL)
        TemplateBanner = reinterpret_cast<HBITMAP>(
            SendMessageW(banner, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(Banner)));
}

void ReleaseArt(HWND window)
{
    // The window lets go of each picture before it is deleted.
    SendMessageW(window, WM_SETICON, ICON_BIG, 0);
    SendMessageW(window, WM_SETICON, ICON_SMALL, 0);
    if (BigIcon != NULL)
        DestroyIcon(BigIcon);
    if (SmallIcon != NULL)
        DestroyIcon(SmallIcon);
    BigIcon = SmallIcon = NULL;
    if (Banner != NULL)
    {
        HWND banner = BannerStatic(window);
        if (banner != NULL)
            SendMessageW(banner, STM_SETIMAGE, IMAGE_BITMAP,
                         reinterpret_cast<LPARAM>(TemplateBanner));
        DeleteObject(Banner);
        Banner = NULL;
        TemplateBanner = NULL;
    }
}
