// The real Corvane_Setup.exe, started by this driver: the running-product refusal
// and the start of a normal run.
#include "common/Owned.h"
#include "harness/Driver.h"

#include <gtest/gtest.h>
#include "corvane_identity.h"

namespace
{

// Starts the setup program as a separate process and judges it from outside, by the first dialog
// it shows, that dialog's text and the exit code. Each test waits up to 30 seconds for a window of
// class #32770, clicks a button and reads the exit code before closing the process record. What
// differs is whether a mutex named Corvane_Mutex exists at the start: with it a message box and
// code 3 are expected, without it a wizard that gives 1 when cancelled.
std::wstring SetupPath()
{
    return driver::PathFromEnvironment(L"CORVANE_SETUP_EXE");
}

std::wstring TempFolder()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return temp;
}

TEST(RunGuard, RefusesWhileTheProductMutexExists)
{
    // Stays in scope to the end of the test, so the name still exists when setup looks for it.
    OwnedHandle mutex(CreateMutexW(NULL, TRUE, L"Corvane_Mutex"));
    ASSERT_NE(nullptr, mutex.Get());
    // Listed before the start, so that one listing serves twice: while the box is still up, and
    // after the exit.
    std::vector<std::wstring> tempBefore = driver::ListFolder(TempFolder());

    driver::Process setup = driver::Start(SetupPath());
    ASSERT_NE(nullptr, setup.process.Get());
    HWND box = driver::WaitForProcessWindow(setup.id, L"#32770", 30000);
    ASSERT_NE(nullptr, box);

    driver::MessageBoxView view = driver::ReadMessageBox(box);
    EXPECT_EQ(std::wstring(L"Corvane"), view.caption);
    EXPECT_EQ(std::wstring(driver::JapaneseInterface() ? L"起動中です。インストールできません。"
                                                       : L"Running.Can not be installed."),
              view.text);
    EXPECT_TRUE(view.hasIcon);
    // Nothing is written before the refusal.
    EXPECT_EQ(tempBefore, driver::ListFolder(TempFolder()));

    driver::Click(box, IDOK);
    EXPECT_EQ(3, driver::WaitForExit(setup, 30000)) << "Corvane runs";
    driver::Close(setup);
    EXPECT_EQ(tempBefore, driver::ListFolder(TempFolder()));
}

TEST(RunGuard, GoesOnToTheWizardWithoutTheMutex)
{
    driver::Process setup = driver::Start(SetupPath());
    ASSERT_NE(nullptr, setup.process.Get());
    HWND wizard = driver::WaitForProcessWindow(setup.id, L"#32770", 30000);
    ASSERT_NE(nullptr, wizard);
    // The refusal box has the same window class; the version tag in the caption is what shows that
    // this is the wizard.
    EXPECT_EQ(std::wstring(L"Corvane " CORVANE_VERSION_TAG_W), driver::WindowText(wizard));
    driver::Click(wizard, IDCANCEL);
    EXPECT_EQ(1, driver::WaitForExit(setup, 30000)) << "cancelled";
    driver::Close(setup);
}

TEST(RunGuard, TwoRunsOneAfterTheOtherBothPass)
{
    // The first process has exited before the second starts, so the second pass shows that a
    // finished run leaves nothing behind that blocks the next.
    for (int run = 0; run < 2; ++run)
    {
        driver::Process setup = driver::Start(SetupPath());
        ASSERT_NE(nullptr, setup.process.Get());
        HWND wizard = driver::WaitForProcessWindow(setup.id, L"#32770", 30000);
        ASSERT_NE(nullptr, wizard) << "run " << run;
        EXPECT_EQ(std::wstring(L"Corvane " CORVANE_VERSION_TAG_W), driver::WindowText(wizard));
        driver::Click(wizard, IDCANCEL);
        EXPECT_EQ(1, driver::WaitForExit(setup, 30000)) << "cancelled";
        driver::Close(setup);
    }
}

} // namespace
