// CenterWindowOnParent on real windows, and IsXpOrLater on the versions a test poses.
#include "wizard/WizardFixture.h"

#include "harness/Procedures.h"
#include "wizard/Wizard.h"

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

// The dialog texture is asked for from Windows XP on.
TEST(IsXpOrLater, AnswersByTheSystemVersion)
{
    const struct
    {
        DWORD major, minor;
        int expected;
    } rows[] = {{5, 0, 0}, {5, 1, 1}, {5, 2, 1}, {6, 0, 1}, {6, 1, 1}, {10, 0, 1}};
    // The code under test looks RtlGetVersion up by name.
    const ProcedureStandIn posing[] = {
        {"RtlGetVersion", reinterpret_cast<void*>(PosedRtlGetVersion)}};
    ProcedureStandIns procedures(posing, 1);
    ASSERT_TRUE(procedures.Installed());
    for (const auto& row : rows)
    {
        PosedMajor = row.major;
        PosedMinor = row.minor;
        EXPECT_EQ(row.expected, IsXpOrLater()) << row.major << "." << row.minor;
    }
}

} // namespace
} // namespace wizard_test
