// The real Corvane_Setup.exe, walked by a user from the welcome page to the
// confirmation and back, then cancelled.
#include "wizard/PageTexts.h"
#include "wizard/WizardFixture.h"

#include "harness/Driver.h"
#include "corvane_identity.h"

namespace wizard_test
{
namespace
{

struct Wait
{
    HWND dialog;
    int id;
    std::wstring text;
    int enabledId; // a control whose enabled state must be `enabled` as well (0: none)
    bool enabled;
};

bool Reached(void* arg)
{
    Wait* w = static_cast<Wait*>(arg);
    if (driver::ControlText(w->dialog, w->id) != w->text)
        return false;
    return w->enabledId == 0 ||
           (IsWindowEnabled(GetDlgItem(w->dialog, w->enabledId)) != FALSE) == w->enabled;
}

// Waits until IDC_TITLE reads the title of `page` and Next is as stated.
bool ReachPage(HWND dialog, int page, bool nextEnabled)
{
    Wait w = {dialog, IDC_TITLE, Expected().title[page], IDC_NEXT, nextEnabled};
    return driver::WaitUntil(Reached, &w, 30000);
}

bool Visible(HWND dialog, int id)
{
    return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE;
}

TEST(SetupWalk, WelcomeLicenceConfirmBackAndCancel)
{
    std::wstring setup = driver::PathFromEnvironment(L"CORVANE_SETUP_EXE");
    driver::Process process = driver::Start(setup);
    ASSERT_NE(nullptr, process.process.Get());
    HWND dialog = driver::WaitForProcessWindow(process.id, L"#32770", 30000);
    ASSERT_NE(nullptr, dialog);
    const Texts& t = Expected();

    EXPECT_EQ(std::wstring(L"Corvane " CORVANE_VERSION_TAG_W), driver::WindowText(dialog));
    ASSERT_TRUE(ReachPage(dialog, 1, true));
    EXPECT_EQ(std::wstring(t.body[1]), driver::ControlText(dialog, IDC_MESSAGE));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_BACK)));
    EXPECT_FALSE(Visible(dialog, IDC_LICENSE_TEXT));

    driver::Click(dialog, IDC_NEXT);
    ASSERT_TRUE(ReachPage(dialog, 2, false));
    EXPECT_EQ(std::wstring(t.body[2]), driver::ControlText(dialog, IDC_LICENSE_PROMPT));
    EXPECT_TRUE(Visible(dialog, IDC_LICENSE_TEXT));
    EXPECT_TRUE(Visible(dialog, IDC_AGREE));
    EXPECT_FALSE(Visible(dialog, IDC_MESSAGE));

    driver::Click(dialog, IDC_AGREE);
    ASSERT_TRUE(ReachPage(dialog, 2, true));
    driver::Click(dialog, IDC_NEXT);
    ASSERT_TRUE(ReachPage(dialog, 3, true));
    EXPECT_EQ(std::wstring(t.body[3]), driver::ControlText(dialog, IDC_MESSAGE));
    EXPECT_FALSE(Visible(dialog, IDC_LICENSE_TEXT));

    // Back to the licence: consent is kept.
    driver::Click(dialog, IDC_BACK);
    ASSERT_TRUE(ReachPage(dialog, 2, true));
    EXPECT_EQ(BST_CHECKED, SendMessageW(GetDlgItem(dialog, IDC_AGREE), BM_GETCHECK, 0, 0));

    driver::Click(dialog, IDCANCEL);
    EXPECT_EQ(1, driver::WaitForExit(process, 30000)) << "cancelled";
    driver::Close(process);
}

} // namespace
} // namespace wizard_test
