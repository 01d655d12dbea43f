// tests/payload/WorkFolderTest.cpp: where the work folder cannot be made as it should,
// ExtractPayload returns 0 and leaves nothing behind.
#include <gtest/gtest.h>

#include "ApiHook.h"
#include "TestFiles.h"
#include "harness/Driver.h"
#include "payload/Payload.h"
#include "startup/Startup.h"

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
    testfiles::SetTempFolder(L"C:\\" + std::wstring(300, L't'));
    EXPECT_EQ(0, ExtractPayload());
    EXPECT_STREQ(L"", WorkFolder);
}

TEST_F(WorkFolderCreation, ATempFolderThatDoesNotExistGivesZeroAtOnce)
{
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

// A folder planted under the reserved name between its delete and the folder's creation.
BOOL(WINAPI* originalDeleteFileW)(LPCWSTR) = NULL;
BOOL(WINAPI* originalCreateDirectoryW)(LPCWSTR, LPSECURITY_ATTRIBUTES) = NULL;
std::wstring plantedFolder;

BOOL WINAPI DeleteAndPlant(LPCWSTR path)
{
    BOOL result = originalDeleteFileW(path);
    if (plantedFolder.empty())
    {
        plantedFolder = path;
        originalCreateDirectoryW(path, NULL);
    }
    return result;
}

TEST_F(WorkFolderCreation, AnExistingFolderOfTheReservedNameIsNeverReused)
{
    std::wstring temp = testfiles::NewFolder(L"planted");
    testfiles::SetTempFolder(temp);
    originalCreateDirectoryW =
        reinterpret_cast<BOOL(WINAPI*)(LPCWSTR, LPSECURITY_ATTRIBUTES)>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CreateDirectoryW")));
    originalDeleteFileW = reinterpret_cast<BOOL(WINAPI*)(LPCWSTR)>(
        HookImport("kernel32.dll", "DeleteFileW", reinterpret_cast<void*>(DeleteAndPlant)));
    ASSERT_NE(nullptr, originalDeleteFileW);
    int result = ExtractPayload();
    HookImport("kernel32.dll", "DeleteFileW", reinterpret_cast<void*>(originalDeleteFileW));

    EXPECT_EQ(0, result);
    ASSERT_EQ(0, _wcsnicmp(plantedFolder.c_str(), (temp + L"\\cvn").c_str(), temp.size() + 4));
    EXPECT_TRUE(driver::ListFolder(plantedFolder).empty());
}

} // namespace
