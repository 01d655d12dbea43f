// tests/e2e/Boxes.cpp: see Boxes.h.
#include "e2e/Boxes.h"

#include "common/Owned.h"

#include <cstdlib>
#include <vector>

namespace e2e
{

namespace
{

// Side in pixels of the screen copy and of each drawn candidate, so entry y * 32 + x means the
// same pixel in both.
const int IconSize = 32;

// `lParam` is the address of the caller's HWND. The first match is stored and ends the
// enumeration; without one the caller's NULL stays.
BOOL CALLBACK FindIconStatic(HWND child, LPARAM lParam)
{
    wchar_t name[64];
    // The type is a number within the style, not a flag: SS_BLACKFRAME (7) also has both bits of
    // SS_ICON (3), so the masked field is compared whole.
    if (GetClassNameW(child, name, 64) != 0 && lstrcmpiW(name, L"Static") == 0 &&
        (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
    {
        *reinterpret_cast<HWND*>(lParam) = child;
        return FALSE;
    }
    return TRUE;
}

// A 32-bit top-down bitmap of IconSize squared, filled by `paint`.
template <typename Paint> std::vector<DWORD> Render(Paint paint)
{
    // Stays empty when the bitmap cannot be made or `paint` returns false.
    std::vector<DWORD> pixels;
    HDC screen = GetDC(NULL);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO info;
    ZeroMemory(&info, sizeof(info));
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = IconSize;
    // Negative for top-down rows, which makes the first entry the top-left pixel.
    info.bmiHeader.biHeight = -IconSize;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = NULL;
    OwnedGdi<HBITMAP> bitmap(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, NULL, 0));
    if (bitmap.IsHeld() && bits != NULL)
    {
        HGDIOBJ old = SelectObject(dc, bitmap.Get());
        if (paint(dc, screen))
        {
            // GDI may batch drawing calls; they must be finished before the bits are read
            // directly.
            GdiFlush();
            const DWORD* first = static_cast<const DWORD*>(bits);
            pixels.assign(first, first + IconSize * IconSize);
        }
        SelectObject(dc, old);
    }
    DeleteDC(dc);
    ReleaseDC(NULL, screen);
    return pixels;
}

// Counts pixels, not channels: one colour byte more than 16 apart is enough. Blue 0x30 against
// 0x40 (16 apart) passes, against 0x41 (17) counts. The top byte, no colour in a BI_RGB bitmap, is
// ignored.
int Differing(const std::vector<DWORD>& a, const std::vector<DWORD>& b)
{
    int count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    {
        for (int shift = 0; shift < 24; shift += 8)
        {
            if (std::abs(static_cast<int>((a[i] >> shift) & 0xFF) -
                         static_cast<int>((b[i] >> shift) & 0xFF)) > 16)
            {
                ++count;
                break;
            }
        }
    }
    return count;
}

} // namespace

std::string ShownSystemIcon(HWND box, DWORD milliseconds)
{
    // Icon handles do not cross processes under Wine: compare what the screen shows.
    struct Candidate
    {
        const char* name;
        LPCWSTR id;
    };
    const Candidate candidates[] = {{"error", IDI_ERROR},
                                    {"warning", IDI_WARNING},
                                    {"information", IDI_INFORMATION},
                                    {"question", IDI_QUESTION}};
    HWND iconStatic = NULL;
    EnumChildWindows(box, FindIconStatic, reinterpret_cast<LPARAM>(&iconStatic));
    if (iconStatic == NULL)
        return "none";
    DWORD start = GetTickCount();
    for (;;)
    {
        // Read anew each round, as the box may move. The copy comes from the screen, so a window
        // covering the icon would be compared instead.
        RECT where;
        GetWindowRect(iconStatic, &where);
        std::vector<DWORD> shown = Render(
            [&](HDC dc, HDC screen) {
                return BitBlt(dc, 0, 0, IconSize, IconSize, screen, where.left, where.top,
                              SRCCOPY) != FALSE;
            });
        const char* best = "none";
        // 1024 / 20 gives 51, and a candidate must stay below it: 50 differing pixels pass, 51 do
        // not. Each match lowers the bar, so the closest icon wins.
        int bestCount = IconSize * IconSize / 20; // at most 5 % of the pixels may differ
        for (const Candidate& candidate : candidates)
        {
            if (shown.empty())
                break;
            DWORD background = shown[0]; // the icons' corners are transparent
            std::vector<DWORD> expected = Render(
                [&](HDC dc, HDC)
                {
                    // The bitmap's pixel is 0x00RRGGBB but a COLORREF is 0x00BBGGRR: 0x00F0E0D0
                    // has to become 0x00D0E0F0.
                    OwnedGdi<HBRUSH> brush(CreateSolidBrush(RGB(
                        (background >> 16) & 0xFF, (background >> 8) & 0xFF, background & 0xFF)));
                    RECT all = {0, 0, IconSize, IconSize};
                    FillRect(dc, &all, brush.Get());
                    return DrawIconEx(dc, 0, 0, LoadIconW(NULL, candidate.id), IconSize, IconSize,
                                      0, NULL, DI_NORMAL) != FALSE;
                });
            int count = Differing(shown, expected);
            if (count < bestCount)
            {
                best = candidate.name;
                bestCount = count;
            }
        }
        // Tested after a comparison, so even a limit of 0 gets one try. The unsigned difference
        // survives the tick count's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
        if (std::string(best) != "none" || GetTickCount() - start >= milliseconds)
            return best;
        Sleep(50);
    }
}

::testing::AssertionResult AnswerRefusal(SetupRun& run, int textId,
                                         const std::function<void()>& whileShown)
{
    HWND box = WaitForMessageBox(run);
    if (box == NULL)
        return ::testing::AssertionFailure() << "no box: the setup went on";
    driver::MessageBoxView view = driver::ReadMessageBox(box);
    std::string icon = ShownSystemIcon(box, StepCeiling);
    if (whileShown)
        whileShown();
    // Clicked before the checks, so a wrong box is answered too; texts and icon have to be read
    // while it is still open.
    driver::Click(box, IDOK);
    if (view.caption != L"Corvane" || view.text != StringEntry(textId, run.language))
        return ::testing::AssertionFailure() << "another box: \"" << driver::Narrow(view.caption)
                                             << "\": " << driver::Narrow(view.text);
    if (!view.hasIcon || icon != "error")
        return ::testing::AssertionFailure() << "not an error box (" << icon << ")";
    return ::testing::AssertionSuccess();
}

} // namespace e2e
