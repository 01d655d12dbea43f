// tests/payload/RunTest.cpp: real setups whose extraction fails. Each ends with the
// system-modal box 104 and exit code 0, and leaves its work folder with the items
// before the failing one decoded.
#include <gtest/gtest.h>

#include <algorithm>

#include "TestFiles.h"
#include "harness/Driver.h"
#include "corvane_identity.h"

namespace
{

using testfiles::ReadBytes;

const wchar_t* const FileNames[] = {L"Corvane.exe", L"Readme.rtf",  L"License.rtf", L"Default.lng",
                                    L"0411.lng",    L"Corvane.chm", L"Uninst.exe"};
const wchar_t* const Inputs[] = {L"Corvane.exe", L"*\\Readme.rtf", L"*\\License.rtf",
                                 L"Default.lng", L"0411.lng",      L"*\\Corvane.chm",
                                 L"Uninst.exe"};

std::wstring InputOf(int index)
{
    std::wstring input = Inputs[index];
    if (input[0] == L'*')
        input = (testfiles::JapaneseInterface() ? L"ja" : L"en") + input.substr(1);
    return testfiles::PayloadInput() + L"\\" + input;
}

std::wstring FromEnvironment(const wchar_t* name)
{
    return driver::WindowsPathFromUnix(driver::Narrow(driver::Environment(name)));
}

std::wstring ExtractFailedText()
{
    return testfiles::JapaneseInterface() ? L"インストールできません。"
                                          : L"It is not possible to install it.";
}

// Runs the setup up to its box, checks the box, and closes it; returns the box's view.
void RunToTheFailureBox(const std::wstring& program)
{
    driver::Process setup = driver::Start(program);
    ASSERT_NE(nullptr, setup.process);
    HWND box = driver::WaitForProcessWindow(setup.id, L"#32770", 30000);
    ASSERT_NE(nullptr, box);
    driver::MessageBoxView view = driver::ReadMessageBox(box);
    EXPECT_EQ(std::wstring(L"Corvane " CORVANE_VERSION_TAG_W), view.caption);
    EXPECT_EQ(ExtractFailedText(), view.text);
    EXPECT_FALSE(view.hasIcon);
    EXPECT_TRUE(view.systemModal);
    driver::Click(box, IDOK);
    EXPECT_EQ(0, driver::WaitForExit(setup, 30000));
    driver::Close(setup);
}

TEST(ExtractionFailure, ItemsBeforeTheFailingOneStandDecoded)
{
    std::wstring kind = driver::Environment(L"CORVANE_VARIANT_KIND");
    int position = _wtoi(driver::Environment(L"CORVANE_VARIANT_POSITION").c_str());
    ASSERT_GE(position, 1);
    ASSERT_LE(position, 7);
    // Elevated, the setup works in the Windows folder's Temp; the user's TEMP stays as it was.
    std::wstring temp = testfiles::ProgramTempFolder();
    std::vector<std::wstring> before = testfiles::EntriesWithPrefix(temp, L"cvn");
    std::vector<std::wstring> userTemp = driver::ListFolder(testfiles::TempFolder());

    RunToTheFailureBox(FromEnvironment(L"CORVANE_VARIANT_EXE"));

    // The work folder stays after the program has ended.
    std::vector<std::wstring> after = testfiles::EntriesWithPrefix(temp, L"cvn");
    std::vector<std::wstring> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(added));
    ASSERT_EQ(1u, added.size());
    std::wstring folder = temp + L"\\" + added[0];
    ASSERT_TRUE(GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY);

    std::vector<std::wstring> expected;
    for (int i = 0; i < position - 1; ++i)
    {
        expected.push_back(FileNames[i]);
        EXPECT_TRUE(ReadBytes(folder + L"\\" + FileNames[i]) == ReadBytes(InputOf(i)))
            << driver::Narrow(FileNames[i]);
    }
    if (kind == L"corrupt")
    {
        // The failing item stays in its compressed form.
        expected.push_back(FileNames[position - 1]);
        EXPECT_TRUE(ReadBytes(folder + L"\\" + FileNames[position - 1]) ==
                    ReadBytes(FromEnvironment(L"CORVANE_CORRUPT_STREAM")));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, driver::ListFolder(folder));
    // Nothing of the decoder is left beside the folder, nor in the user's TEMP.
    EXPECT_EQ(after, testfiles::EntriesWithPrefix(temp, L"cvn"));
    EXPECT_EQ(userTemp, driver::ListFolder(testfiles::TempFolder()));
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
        driver::Process setup = driver::Start(FromEnvironment(L"CORVANE_SETUP_EXE"));
        ASSERT_NE(nullptr, setup.process);
        HWND wizard = driver::WaitForProcessWindow(setup.id, L"#32770", 30000);
        ASSERT_NE(nullptr, wizard) << length;
        EXPECT_NE(nullptr, GetDlgItem(wizard, 1004)) << "not the wizard: " << length;
        driver::Click(wizard, IDCANCEL);
        EXPECT_EQ(0, driver::WaitForExit(setup, 30000));
        driver::Close(setup);
        EXPECT_TRUE(driver::ListFolder(temp).empty()) << length;
    }
}

} // namespace
