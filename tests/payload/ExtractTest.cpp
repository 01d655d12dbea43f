// tests/payload/ExtractTest.cpp: ExtractPayload, ExtractModule and RemoveWorkFolder in
// this program, which carries the same payload resources as the setup.
#include <gtest/gtest.h>

#include <algorithm>

#include "harness/ApiHook.h"
#include "TestFiles.h"
#include "harness/Driver.h"
#include "payload/Payload.h"
#include "startup/SetupState.h"

namespace
{

using testfiles::Exists;
using testfiles::ReadBytes;

// The input file each item comes from, in the interface's language.
std::wstring InputOf(int position)
{
    static const wchar_t* const inputs[] = {L"Corvane.exe", L"*\\Readme.rtf", L"*\\License.rtf",
                                            L"Default.lng", L"0411.lng",      L"*\\Corvane.chm",
                                            L"Uninst.exe"};
    std::wstring input = inputs[position];
    if (input[0] == L'*')
        input = (driver::JapaneseInterface() ? L"ja" : L"en") + input.substr(1);
    return testfiles::PayloadInput() + L"\\" + input;
}

class Extract : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        WorkFolder[0] = L'\0';
        temp = testfiles::NewFolder(L"temp");
        testfiles::SetTempFolder(temp);
    }
    std::wstring temp;
};

TEST_F(Extract, AllSevenItemsStandDecodedInTheirLanguageVariants)
{
    ASSERT_EQ(1, ExtractPayload());
    std::wstring folder = WorkFolder;
    // Elevated: a random name in the Windows folder's Temp, never in the user's TEMP,
    // without a trailing backslash.
    std::wstring place = testfiles::ProgramTempFolder();
    ASSERT_TRUE(driver::IsRandomFolderName(folder, place, L"cvn")) << driver::Narrow(folder);
    EXPECT_TRUE(GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY);

    std::vector<std::wstring> expected;
    for (int i = 0; PayloadFileNames[i] != NULL; ++i)
    {
        expected.push_back(PayloadFileNames[i]);
        std::string input = ReadBytes(InputOf(i));
        ASSERT_NE("<missing>", input) << driver::Narrow(InputOf(i));
        EXPECT_TRUE(ReadBytes(folder + L"\\" + PayloadFileNames[i]) == input)
            << driver::Narrow(PayloadFileNames[i]);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, driver::ListFolder(folder));
    // The two licences differ, so the comparison above tells the variants apart.
    EXPECT_NE(ReadBytes(testfiles::PayloadInput() + L"\\en\\License.rtf"),
              ReadBytes(testfiles::PayloadInput() + L"\\ja\\License.rtf"));
    // The wizard opens the licence by its lower-case name.
    EXPECT_TRUE(Exists(folder + L"\\license.rtf"));

    RemoveWorkFolder();
    EXPECT_FALSE(Exists(folder));
    EXPECT_TRUE(driver::ListFolder(temp).empty());
    EXPECT_TRUE(testfiles::EntriesWithPrefix(place, L"cvn").empty());
}

TEST_F(Extract, TheWorkFolderCannotBeRenamedDeletedOrReplacedUntilItIsRemoved)
{
    ASSERT_EQ(1, ExtractPayload());
    std::wstring folder = WorkFolder;
    std::wstring aside = folder + L".aside";
    // What another process of the user would try: move it away to put another in its place.
    EXPECT_FALSE(MoveFileW(folder.c_str(), aside.c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    EXPECT_FALSE(MoveFileExW(folder.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(Exists(aside));
    std::wstring empty = folder + L".empty";
    ASSERT_TRUE(CreateDirectoryW(empty.c_str(), NULL));
    EXPECT_FALSE(MoveFileExW(empty.c_str(), folder.c_str(), MOVEFILE_REPLACE_EXISTING));
    RemoveDirectoryW(empty.c_str());
    for (int i = 0; PayloadFileNames[i] != NULL; ++i)
        DeleteFileW((folder + L"\\" + PayloadFileNames[i]).c_str());
    // Emptied, it still resists deletion by name.
    EXPECT_FALSE(RemoveDirectoryW(folder.c_str()));
    EXPECT_TRUE(Exists(folder));
    RemoveWorkFolder();
    EXPECT_FALSE(Exists(folder));
}

TEST_F(Extract, AnElevatedSetupNeverLooksAtTemp)
{
    // The user's TEMP and TMP, which the user may point anywhere, do not matter.
    for (const std::wstring& value :
         {driver::ScratchFolder() + L"\\absent", L"C:\\" + std::wstring(300, L't')})
    {
        testfiles::SetTempFolder(value);
        ASSERT_EQ(1, ExtractPayload()) << driver::Narrow(value);
        EXPECT_EQ(0, _wcsnicmp(WorkFolder, testfiles::ProgramTempFolder().c_str(),
                               testfiles::ProgramTempFolder().size()));
        RemoveWorkFolder();
        EXPECT_FALSE(Exists(value));
    }
}

TEST_F(Extract, ModuleBytesAreWrittenAsTheyStand)
{
    std::wstring folder = testfiles::NewFolder(L"modules");
    WORD language = driver::JapaneseInterface() ? 1041 : 1033;
    struct Case
    {
        const wchar_t* file;
        const wchar_t* resource; // as the table spells it; the directory holds upper case
        const wchar_t* stored;
        WORD language;
    } cases[] = {
        {L"Corvane.exe", L"Corvane_exe", L"CORVANE_EXE", 1041}, // one language only
        {L"License.rtf", L"License_rtf", L"LICENSE_RTF", language},
        {L"0411.lng", L"0411_lng", L"0411_LNG", 1041},
    };
    for (const Case& c : cases)
    {
        for (const wchar_t* suffix : {L"", L"\\"}) // a folder ending in a backslash joins as it is
        {
            CopyBounded(WorkFolder, PATH_CHARS, (folder + suffix).c_str());
            DeleteFileW((folder + L"\\" + c.file).c_str()); // each write makes its file anew
            ASSERT_EQ(1, ExtractModule(c.file, c.resource)) << driver::Narrow(c.file);
            std::string expected = testfiles::ModuleBytes(c.stored, c.language);
            ASSERT_NE("<missing>", expected);
            EXPECT_TRUE(ReadBytes(folder + L"\\" + c.file) == expected) << driver::Narrow(c.file);
        }
    }
}

TEST_F(Extract, AModuleThatCannotBeWrittenLeavesNoFile)
{
    std::wstring folder = testfiles::NewFolder(L"failing");
    CopyBounded(WorkFolder, PATH_CHARS, folder.c_str());
    EXPECT_EQ(0, ExtractModule(L"Absent.bin", L"No_Such_Module"));
    EXPECT_FALSE(Exists(folder + L"\\Absent.bin"));
    EXPECT_EQ(0, ExtractModule(L"Empty.bin", L"Empty_Module")); // size 0 counts as missing
    EXPECT_FALSE(Exists(folder + L"\\Empty.bin"));

    // The file cannot be created: nothing is created, nothing deleted.
    CopyBounded(WorkFolder, PATH_CHARS, (folder + L"\\no such folder").c_str());
    EXPECT_EQ(0, ExtractModule(L"Readme.rtf", L"Readme_rtf"));
    EXPECT_TRUE(driver::ListFolder(folder).empty());
}

TEST_F(Extract, AFileAlreadyStandingUnderTheNameIsNeverTakenOver)
{
    // Planted before the module is written: the module is refused, the file untouched.
    std::wstring folder = testfiles::NewFolder(L"planted");
    CopyBounded(WorkFolder, PATH_CHARS, folder.c_str());
    std::wstring planted = folder + L"\\Readme.rtf";
    ASSERT_TRUE(driver::WriteWholeFile(planted, "planted by someone else"));
    EXPECT_EQ(0, ExtractModule(L"Readme.rtf", L"Readme_rtf"));
    EXPECT_EQ("planted by someone else", ReadBytes(planted));
}

// The system's file calls, as ExtractModule makes them through this program's imports.
decltype(&WriteFile) originalWriteFile = NULL;
decltype(&CloseHandle) originalCloseHandle = NULL;
int writeCalls = 0;

BOOL WINAPI WriteHalfThenFail(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD put,
                              LPOVERLAPPED overlapped)
{
    originalWriteFile(file, buffer, size / 2, put, overlapped);
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

BOOL WINAPI WriteHalfThenNothing(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD put,
                                 LPOVERLAPPED overlapped)
{
    if (writeCalls++ > 0)
    {
        *put = 0; // "done", and not a byte more
        return TRUE;
    }
    return originalWriteFile(file, buffer, size / 2, put, overlapped);
}

BOOL WINAPI CloseFailing(HANDLE handle)
{
    originalCloseHandle(handle);
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

TEST_F(Extract, AnIncompleteWriteDeletesThePartialFile)
{
    struct Case
    {
        const char* function;
        void* replacement;
        void** original;
    } cases[] = {
        {"WriteFile", reinterpret_cast<void*>(WriteHalfThenFail),
         reinterpret_cast<void**>(&originalWriteFile)},
        {"WriteFile", reinterpret_cast<void*>(WriteHalfThenNothing),
         reinterpret_cast<void**>(&originalWriteFile)},
        // A write whose failure shows only when the file is closed.
        {"CloseHandle", reinterpret_cast<void*>(CloseFailing),
         reinterpret_cast<void**>(&originalCloseHandle)},
    };
    std::wstring folder = testfiles::NewFolder(L"incomplete");
    CopyBounded(WorkFolder, PATH_CHARS, folder.c_str());
    for (const Case& c : cases)
    {
        writeCalls = 0;
        *c.original = HookImport("kernel32.dll", c.function, c.replacement);
        ASSERT_NE(nullptr, *c.original) << c.function;
        int result = ExtractModule(L"Readme.rtf", L"Readme_rtf");
        HookImport("kernel32.dll", c.function, *c.original);
        EXPECT_EQ(0, result) << c.function;
        EXPECT_TRUE(driver::ListFolder(folder).empty()) << c.function;
    }
    // Unhooked, the same module is written.
    EXPECT_EQ(1, ExtractModule(L"Readme.rtf", L"Readme_rtf"));
}

TEST_F(Extract, RemoveWorkFolderLeavesAHeldFileAndTheFolder)
{
    ASSERT_EQ(1, ExtractPayload());
    std::wstring folder = WorkFolder;
    OwnedHandle held(CreateFileW((folder + L"\\Readme.rtf").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                 NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL));
    ASSERT_NE(INVALID_HANDLE_VALUE, held.Get());
    RemoveWorkFolder();
    EXPECT_EQ(std::vector<std::wstring>{L"Readme.rtf"}, driver::ListFolder(folder));
    held.Reset(NULL);
    RemoveWorkFolder();
    EXPECT_FALSE(Exists(folder));
}

} // namespace
