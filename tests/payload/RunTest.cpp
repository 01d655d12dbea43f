// tests/payload/RunTest.cpp: real setups whose extraction fails. Each ends with the
// system-modal box that says so (IDS_EXTRACT_FAILED) and exit code 0, and removes what it
// made: its items, then its work folder.
#include <gtest/gtest.h>

#include <functional>

#include "TestFiles.h"
#include "harness/Driver.h"
#include "corvane_identity.h"

namespace
{

std::wstring ExtractFailedText()
{
    return driver::JapaneseInterface() ? L"インストールできません。"
                                       : L"It is not possible to install it.";
}

// Runs the setup up to its box, checks the box, runs `whileShown` and closes it.
void RunToTheFailureBox(const std::wstring& program, const std::function<void()>& whileShown)
{
    driver::Process setup = driver::Start(program);
    ASSERT_NE(nullptr, setup.process.Get());
    HWND box = driver::WaitForProcessWindow(setup.id, L"#32770", 30000);
    ASSERT_NE(nullptr, box);
    driver::MessageBoxView view = driver::ReadMessageBox(box);
    EXPECT_EQ(std::wstring(L"Corvane " CORVANE_VERSION_TAG_W), view.caption);
    EXPECT_EQ(ExtractFailedText(), view.text);
    EXPECT_FALSE(view.hasIcon);
    EXPECT_TRUE(view.systemModal);
    whileShown();
    driver::Click(box, IDOK);
    EXPECT_EQ(2, driver::WaitForExit(setup, 30000)) << "the payload could not be unpacked";
    driver::Close(setup);
}

TEST(ExtractionFailure, LeavesNothingInTheSharedTemp)
{
    int position = _wtoi(driver::Environment(L"CORVANE_VARIANT_POSITION").c_str());
    ASSERT_GE(position, 1);
    ASSERT_LE(position, 7);
    // Elevated, the setup works in the Windows folder's Temp, which every program shares;
    // the user's TEMP stays as it was.
    std::wstring temp = testfiles::ProgramTempFolder();
    std::vector<std::wstring> before = driver::ListFolder(temp);
    std::vector<std::wstring> userTemp = driver::ListFolder(testfiles::TempFolder());
    // Already while the box is up, and still once the setup has ended.
    auto nothingLeft = [&]
    {
        EXPECT_EQ(before, driver::ListFolder(temp));
        EXPECT_EQ(userTemp, driver::ListFolder(testfiles::TempFolder()));
    };
    RunToTheFailureBox(driver::PathFromEnvironment(L"CORVANE_VARIANT_EXE"), nothingLeft);
    nothingLeft();
}

TEST(LongTemp, AnElevatedSetupDoesNotDependOnTheUsersTemp)
{
    // A TEMP that would not fit, or that names nothing, is the user's to set: the
    // elevated setup never uses it, and its wizard comes up as usual.
    for (size_t length : {240u, 300u})
    {
        std::wstring temp = driver::ScratchFolder() + L"\\";
        temp += std::wstring(length - temp.size(), L't');
        CreateDirectoryW(temp.c_str(), NULL);
        testfiles::SetTempFolder(temp);
        driver::Process setup = driver::Start(driver::PathFromEnvironment(L"CORVANE_SETUP_EXE"));
        ASSERT_NE(nullptr, setup.process.Get());
        HWND wizard = driver::WaitForProcessWindow(setup.id, L"#32770", 30000);
        ASSERT_NE(nullptr, wizard) << length;
        EXPECT_NE(nullptr, GetDlgItem(wizard, 1004)) << "not the wizard: " << length;
        driver::Click(wizard, IDCANCEL);
        EXPECT_EQ(1, driver::WaitForExit(setup, 30000)) << "cancelled";
        driver::Close(setup);
        EXPECT_TRUE(driver::ListFolder(temp).empty()) << length;
    }
}

} // namespace
