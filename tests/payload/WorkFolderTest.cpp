// tests/payload/WorkFolderTest.cpp: where the work folder cannot be made as it should,
// ExtractPayload returns 0 and leaves nothing behind. Without elevation the work
// folder lies in the user's TEMP, which these tests point at folders of their own.
#include <gtest/gtest.h>

#include "ApiHook.h"
#include "TestFiles.h"
#include "harness/Driver.h"
#include "payload/Payload.h"
#include "startup/SetupState.h"

namespace
{

// A folder under the scratch folder whose full path has exactly `length` characters.
std::wstring FolderOfLength(size_t length)
{
    std::wstring path = driver::ScratchFolder();
    while (path.size() < length)
    {
        size_t part = length - path.size() - 1; // the backslash
        if (part > 100)
            part = 100;
        if (length - path.size() - 1 - part == 1) // never leave one character: no room for "\x"
            --part;
        if (part == 0)
            return L"";
        path += L"\\" + std::wstring(part, L'd');
        CreateDirectoryW(path.c_str(), NULL);
    }
    return path;
}

class WorkFolderCreation : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        WorkFolder[0] = L'\0';
    }
};

TEST_F(WorkFolderCreation, ATempPathLongerThanItsBufferGivesZero)
{
    testfiles::LimitedToken limited;
    ASSERT_TRUE(limited.active);
    testfiles::SetTempFolder(L"C:\\" + std::wstring(300, L't'));
    EXPECT_EQ(0, ExtractPayload());
    EXPECT_STREQ(L"", WorkFolder);
}

TEST_F(WorkFolderCreation, ATempFolderThatDoesNotExistGivesZeroAtOnce)
{
    testfiles::LimitedToken limited;
    ASSERT_TRUE(limited.active);
    std::wstring absent = driver::ScratchFolder() + L"\\absent";
    testfiles::SetTempFolder(absent);
    EXPECT_EQ(0, ExtractPayload());
    EXPECT_STREQ(L"", WorkFolder);
    EXPECT_FALSE(testfiles::Exists(absent));
}

TEST_F(WorkFolderCreation, PathsThatWouldNotFitAreRefusedBeforeAnythingIsCreated)
{
    // The system still names a temporary file here, but the folder, a backslash and
    // "Corvane.exe" need more than 259 characters.
    testfiles::LimitedToken limited;
    ASSERT_TRUE(limited.active);
    for (size_t length : {237u, 240u, 244u})
    {
        std::wstring temp = FolderOfLength(length);
        ASSERT_EQ(length, temp.size());
        wchar_t probe[MAX_PATH];
        ASSERT_NE(0u, GetTempFileNameW((temp + L"\\").c_str(), L"tst", 0, probe)) << length;
        DeleteFileW(probe);

        testfiles::SetTempFolder(temp);
        EXPECT_EQ(0, ExtractPayload()) << length;
        EXPECT_TRUE(driver::ListFolder(temp).empty()) << length;
    }
}

TEST_F(WorkFolderCreation, WithoutItsOwnPlaceAnElevatedSetupNeverFallsBackToTemp)
{
    // The Windows folder's Temp moved aside: there is no folder to make and hold, and
    // the user's TEMP, which would be at hand, is not taken instead.
    ASSERT_NE(0, ProcessRunsElevated());
    std::wstring place = testfiles::ProgramTempFolder();
    ASSERT_TRUE(MoveFileW(place.c_str(), (place + L".aside").c_str()));
    std::wstring temp = testfiles::NewFolder(L"usable temp");
    testfiles::SetTempFolder(temp);
    int result = ExtractPayload();
    MoveFileW((place + L".aside").c_str(), place.c_str());
    EXPECT_EQ(0, result);
    EXPECT_STREQ(L"", WorkFolder);
    EXPECT_TRUE(driver::ListFolder(temp).empty());
}

// A folder planted under the first name the system composes, before it is created.
UINT(WINAPI* originalGetTempFileNameW)(LPCWSTR, LPCWSTR, UINT, LPWSTR) = NULL;
std::wstring plantedFolder;

UINT WINAPI ComposeAndPlant(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR name)
{
    UINT result = originalGetTempFileNameW(folder, prefix, unique, name);
    if (result != 0 && plantedFolder.empty())
    {
        plantedFolder = name;
        CreateDirectoryW(name, NULL);
    }
    return result;
}

TEST_F(WorkFolderCreation, AnExistingFolderOfTheComposedNameIsNeverReused)
{
    plantedFolder.clear();
    originalGetTempFileNameW = reinterpret_cast<UINT(WINAPI*)(LPCWSTR, LPCWSTR, UINT, LPWSTR)>(
        HookImport("kernel32.dll", "GetTempFileNameW", reinterpret_cast<void*>(ComposeAndPlant)));
    ASSERT_NE(nullptr, originalGetTempFileNameW);
    int result = ExtractPayload();
    HookImport("kernel32.dll", "GetTempFileNameW",
               reinterpret_cast<void*>(originalGetTempFileNameW));

    // Another name is taken instead; the planted folder gets nothing.
    ASSERT_EQ(1, result);
    std::wstring place = testfiles::ProgramTempFolder();
    ASSERT_EQ(0, _wcsnicmp(plantedFolder.c_str(), (place + L"\\cvn").c_str(), place.size() + 4));
    EXPECT_NE(0, _wcsicmp(plantedFolder.c_str(), WorkFolder));
    EXPECT_TRUE(driver::ListFolder(plantedFolder).empty());
    RemoveWorkFolder();
    RemoveDirectoryW(plantedFolder.c_str());
}

} // namespace
