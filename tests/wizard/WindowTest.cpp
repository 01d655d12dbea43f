// CenterWindowOnParent on real windows, and IsXpOrLater on the versions Wine can pose as.
#include "wizard/WizardFixture.h"

#include "harness/Driver.h"
#include "wizard/Wizard.h"

#include <cstdlib>

namespace wizard_test
{
namespace
{

RECT Desktop()
{
    RECT d;
    GetWindowRect(GetDesktopWindow(), &d);
    return d;
}

HWND Popup(HWND owner, int x, int y, int width, int height)
{
    return CreateWindowExW(0, L"Static", L"", WS_POPUP, x, y, width, height, owner, NULL,
                           GetModuleHandleW(NULL), NULL);
}

struct Case
{
    const char* name;
    // The reference: none (the desktop) when its width is 0.
    int refX, refY, refW, refH;
    int width, height; // the window's size
    int wantX, wantY;
};

TEST(Centring, TableOfReferencesAndSizes)
{
    RECT d = Desktop();
    int dw = d.right - d.left, dh = d.bottom - d.top;
    const Case cases[] = {
        // 3 pixels wider: signed division puts it 1 pixel left of the reference, not 2.
        {"three pixels wider", 100, 100, 200, 100, 203, 50, 99, 125},
        {"one pixel narrower", 100, 100, 200, 100, 199, 99, 100, 100},
        {"fits, centred", 200, 150, 400, 300, 100, 100, 350, 250},
        // Off the right and bottom edges: pushed back onto the desktop.
        {"reference off the bottom right", dw - 50, dh - 50, 200, 200, 100, 100, dw - 100,
         dh - 100},
        // Off the left and top edges.
        {"reference off the top left", -150, -150, 200, 200, 100, 100, 0, 0},
        // Larger than the desktop: its top-left corner on the desktop's.
        {"larger than the desktop", 0, 0, 0, 0, dw + 100, dh + 60, 0, 0},
        {"no parent: the desktop", 0, 0, 0, 0, 300, 200, (dw - 300) / 2, (dh - 200) / 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HWND reference = c.refW > 0 ? Popup(NULL, c.refX, c.refY, c.refW, c.refH) : NULL;
        HWND window = Popup(reference, 5, 7, c.width, c.height);
        ASSERT_NE(nullptr, window);
        RECT before;
        GetWindowRect(window, &before);
        ASSERT_EQ(c.width, before.right - before.left);
        CenterWindowOnParent(window);
        RECT after;
        GetWindowRect(window, &after);
        EXPECT_EQ(d.left + c.wantX, after.left);
        EXPECT_EQ(d.top + c.wantY, after.top);
        EXPECT_EQ(c.width, after.right - after.left);
        EXPECT_EQ(c.height, after.bottom - after.top);
        if (c.width <= dw && c.height <= dh)
        {
            EXPECT_GE(after.left, d.left);
            EXPECT_GE(after.top, d.top);
            EXPECT_LE(after.right, d.right);
            EXPECT_LE(after.bottom, d.bottom);
        }
        DestroyWindow(window);
        if (reference != NULL)
            DestroyWindow(reference);
    }
}

class WizardPlacement : public WizardTest
{
};

TEST_F(WizardPlacement, TheWizardIsCentredOnTheDesktop)
{
    RECT d = Desktop(), w;
    GetWindowRect(dialog, &w);
    EXPECT_EQ(d.left + ((d.right - d.left) - (w.right - w.left)) / 2, w.left);
    EXPECT_EQ(d.top + ((d.bottom - d.top) - (w.bottom - w.top)) / 2, w.top);
}

// Runs this program again as a copy whose Windows version Wine poses as `version`
// (AppDefaults), where the probe below checks IsXpOrLater against `expected`.
long RunProbe(const wchar_t* version, int expected, DWORD major, DWORD minor)
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(NULL, self, MAX_PATH);
    std::wstring name = std::wstring(L"xpprobe_") + version + L".exe";
    std::wstring copy = ScratchSubfolder(L"probe") + L"\\" + name;
    if (!CopyFileW(self, copy.c_str(), FALSE))
        return -2;
    std::wstring key = L"Software\\Wine\\AppDefaults\\" + name;
    HKEY handle;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, NULL, 0, KEY_SET_VALUE, NULL, &handle,
                        NULL) != ERROR_SUCCESS)
        return -3;
    RegSetValueExW(handle, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                   static_cast<DWORD>((lstrlenW(version) + 1) * sizeof(wchar_t)));
    RegCloseKey(handle);
    wchar_t expectation[64];
    wsprintfW(expectation, L"%d %lu %lu", expected, static_cast<unsigned long>(major),
              static_cast<unsigned long>(minor));
    SetEnvironmentVariableW(L"CORVANE_XP_PROBE", expectation);
    driver::Process probe = driver::Start(copy, L"--gtest_filter=XpProbe.*");
    SetEnvironmentVariableW(L"CORVANE_XP_PROBE", NULL);
    long code = driver::WaitForExit(probe, 60000);
    driver::Close(probe);
    return code;
}

TEST(IsXpOrLater, AnswersByTheSystemVersion)
{
    const struct
    {
        const wchar_t* version;
        int expected;
        DWORD major, minor;
    } rows[] = {{L"win2k", 0, 5, 0}, {L"winxp", 1, 5, 1}, {L"vista", 1, 6, 0}, {L"win7", 1, 6, 1}};
    for (const auto& row : rows)
        EXPECT_EQ(0, RunProbe(row.version, row.expected, row.major, row.minor))
            << driver::Narrow(row.version);
}

TEST(XpProbe, MatchesTheExpectation)
{
    std::wstring expectation = driver::Environment(L"CORVANE_XP_PROBE");
    if (expectation.empty())
        GTEST_SKIP() << "run by IsXpOrLater.AnswersByTheSystemVersion";
    int expected = 0;
    unsigned long major = 0, minor = 0;
    ASSERT_EQ(3, swscanf(expectation.c_str(), L"%d %lu %lu", &expected, &major, &minor));
    OSVERSIONINFOW info;
    ZeroMemory(&info, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(info);
    GetVersionExW(&info);
    // The pose took effect, or the probe would prove nothing.
    ASSERT_EQ(major, info.dwMajorVersion);
    ASSERT_EQ(minor, info.dwMinorVersion);
    EXPECT_EQ(expected, IsXpOrLater());
}

} // namespace
} // namespace wizard_test
