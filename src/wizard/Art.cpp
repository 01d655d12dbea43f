// src/wizard/Art.cpp: the banner and the caption's icons, made for the screen's DPI.
#include "wizard/Wizard.h"
#include "wizard/WizardParts.h"

#include "common/Owned.h"

namespace
{

// The banner drawn for each DPI, its side in pixels; the one for 96 DPI (IDB_BANNER) is a
// plain bitmap, the others are packed.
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

// The wizard's own pictures while its window lives.
OwnedIcon BigIcon;
OwnedIcon SmallIcon;
OwnedGdi<HBITMAP> Banner;
HBITMAP TemplateBanner = NULL; // the static's own, from the template: given back

int ScreenDpi()
{
    OwnedScreenDc screen(GetDC(NULL));
    int dpi = screen.IsHeld() ? GetDeviceCaps(screen.Get(), LOGPIXELSY) : 96;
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

// The banner drawn for the DPI nearest to `dpi`.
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
    BigIcon.Reset(LoadSetupIcon(SM_CXICON, SM_CYICON));
    SmallIcon.Reset(LoadSetupIcon(SM_CXSMICON, SM_CYSMICON));
    SendMessageW(window, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(BigIcon.IsHeld() ? BigIcon.Get() : SetupIcon));
    SendMessageW(window, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(SmallIcon.IsHeld() ? SmallIcon.Get() : SetupIcon));

    // At 96 DPI the static shows IDB_BANNER from the template as it is, and nothing is
    // decoded; elsewhere it gets the banner drawn for the place's size there, and takes
    // that size. Where that one cannot be decoded, the template's stays.
    const BannerVariant& variant = NearestBanner(ScreenDpi());
    HWND banner = BannerStatic(window);
    if (variant.id == IDB_BANNER || banner == NULL)
        return;
    Banner.Reset(LoadPackedBanner(GetModuleHandleW(NULL), variant.id, variant.pixels));
    if (Banner.IsHeld())
        TemplateBanner = reinterpret_cast<HBITMAP>(SendMessageW(
            banner, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(Banner.Get())));
}

void ReleaseArt(HWND window)
{
    // The window lets go of each picture before it is deleted.
    SendMessageW(window, WM_SETICON, ICON_BIG, 0);
    SendMessageW(window, WM_SETICON, ICON_SMALL, 0);
    BigIcon.Reset(NULL);
    SmallIcon.Reset(NULL);
    if (Banner.IsHeld())
    {
        HWND banner = BannerStatic(window);
        if (banner != NULL)
            SendMessageW(banner, STM_SETIMAGE, IMAGE_BITMAP,
                         reinterpret_cast<LPARAM>(TemplateBanner));
        Banner.Reset(NULL);
        TemplateBanner = NULL;
    }
}
