// tests/payload/WorkFolderTest.cpp: where the work folder cannot be made as it should,
// ExtractPayload returns 0 and leaves nothing behind. Without elevation the work
// folder lies in the user's TEMP, which these tests point at folders of their own.
#include <gtest/gtest.h>

#include "harness/ApiHook.h"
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

// The random source the work folder's name is drawn from, replaced through this program's
// import of GetProcAddress: `draws` are the bytes it hands out, one entry a call (the last
// one again once they run out); an empty list fails every call. `missing` answers that
// the system has no RtlGenRandom, as Windows 2000.
struct ScriptedRandom
{
    std::vector<BYTE> draws;
    bool missing = false;
    int calls = 0;
    int asked = 0; // for RtlGenRandom by its export name
};
ScriptedRandom* script = NULL;
FARPROC(WINAPI* originalGetProcAddress)(HMODULE, LPCSTR) = NULL;

BOOLEAN WINAPI ScriptedGenRandom(void* out, ULONG size)
{
    int call = script->calls++;
    if (script->draws.empty())
        return FALSE;
    size_t index = (size_t)call < script->draws.size() ? (size_t)call : script->draws.size() - 1;
    memset(out, script->draws[index], size);
    return TRUE;
}

FARPROC WINAPI ScriptedGetProcAddress(HMODULE module, LPCSTR name)
{
    if (script != NULL && (reinterpret_cast<ULONG_PTR>(name) >> 16) != 0 &&
        lstrcmpA(name, "SystemFunction036") == 0)
    {
        ++script->asked;
        if (script->missing)
            return NULL;
        return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(ScriptedGenRandom));
    }
    return originalGetProcAddress(module, name);
}

// Extracts with `random` as the system's random source (the real one when null).
int ExtractWith(ScriptedRandom* random)
{
    script = random;
    originalGetProcAddress = reinterpret_cast<FARPROC(WINAPI*)(HMODULE, LPCSTR)>(HookImport(
        "kernel32.dll", "GetProcAddress", reinterpret_cast<void*>(ScriptedGetProcAddress)));
    if (originalGetProcAddress == NULL)
        return -1;
    int result = ExtractPayload();
    HookImport("kernel32.dll", "GetProcAddress", reinterpret_cast<void*>(originalGetProcAddress));
    script = NULL;
    return result;
}

// "<place>\cvn" and 32 times the two digits of `byte`, ".tmp".
std::wstring NameOfDraw(const std::wstring& place, BYTE byte)
{
    wchar_t digits[3];
    swprintf(digits, 3, L"%02X", byte);
    std::wstring name = place + L"\\cvn";
    for (int i = 0; i < 16; ++i)
        name += digits;
    return name + L".tmp";
}

TEST_F(WorkFolderCreation, TheNameIsDrawnAfreshFromTheSystemsRandomSource)
{
    // Windows 2000 has no RtlGenRandom: the base provider's generator serves instead.
    std::wstring place = testfiles::ProgramTempFolder();
    for (bool withRtlGenRandom : {true, false})
    {
        SCOPED_TRACE(withRtlGenRandom ? "RtlGenRandom" : "CryptGenRandom");
        ScriptedRandom missing;
        missing.missing = true;
        std::wstring names[2];
        for (std::wstring& name : names)
        {
            ASSERT_EQ(1, ExtractWith(withRtlGenRandom ? NULL : &missing));
            name = WorkFolder;
            EXPECT_TRUE(driver::IsRandomFolderName(name, place, L"cvn")) << driver::Narrow(name);
            RemoveWorkFolder();
        }
        EXPECT_NE(names[0], names[1]);
        if (!withRtlGenRandom)
        {
            EXPECT_EQ(2, missing.asked) << "the hook did not see the look-up";
        }
    }
    EXPECT_TRUE(testfiles::EntriesWithPrefix(place, L"cvn").empty());
}

TEST_F(WorkFolderCreation, ATakenNameIsNeverReusedAndSixteenInARowGiveUp)
{
    // A folder planted under the first name drawn; the second draw is free, unless the
    // source keeps answering the planted name.
    std::wstring place = testfiles::ProgramTempFolder();
    std::wstring planted = NameOfDraw(place, 0x00);
    ASSERT_TRUE(CreateDirectoryW(planted.c_str(), NULL));
    struct Case
    {
        const char* what;
        std::vector<BYTE> draws;
        int result;
        int calls;
        std::wstring folder;
    } cases[] = {
        {"one taken name", {0x00, 0x5A}, 1, 2, NameOfDraw(place, 0x5A)},
        {"every draw taken", {0x00}, 0, PINNED_FOLDER_TRIES, L""},
        {"no random source", {}, 0, 1, L""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptedRandom random;
        random.draws = c.draws;
        EXPECT_EQ(c.result, ExtractWith(&random));
        EXPECT_EQ(c.calls, random.calls);
        EXPECT_EQ(c.folder, std::wstring(WorkFolder));
        EXPECT_TRUE(driver::ListFolder(planted).empty()) << "the planted folder got something";
        RemoveWorkFolder();
        EXPECT_EQ(std::vector<std::wstring>{planted.substr(place.size() + 1)},
                  testfiles::EntriesWithPrefix(place, L"cvn"));
    }
    RemoveDirectoryW(planted.c_str());
}

} // namespace
