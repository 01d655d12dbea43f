// The version blocks of the real Corvane_Setup.exe and Uninst.exe, read through the
// system's own reader: one table row per program.
#include "harness/ResourceReader.h"

#include "common/Owned.h"
#include "harness/Driver.h"

#include <gtest/gtest.h>
#include "corvane_identity.h"

namespace
{

// One row of the table. The file name is expected under both InternalName and OriginalFilename,
// and the flags must match exactly, so an extra flag fails as well.
struct Program
{
    const char* name;
    const wchar_t* pathVariable; // the environment variable that names its file
    const wchar_t* description;
    const wchar_t* fileName;
    DWORD fileFlags;
};

const Program Programs[] = {
    {"Setup", L"CORVANE_SETUP_EXE", L"Corvane Setup Application", L"Corvane_Setup.exe",
     VS_FF_PRIVATEBUILD},
    {"Uninstaller", L"CORVANE_UNINSTALLER_EXE", L"Corvane Uninstaller", L"Uninst.exe", 0},
};

class VersionBlock : public ::testing::TestWithParam<Program>
{
  protected:
    // Runs before each test and reads the whole version block into memory. The size has to be
    // asked for first; it is 0 when the file or its version resource cannot be found, and the test
    // stops there.
    void SetUp() override
    {
        path = driver::PathFromEnvironment(GetParam().pathVariable);
        DWORD handle = 0;
        DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
        ASSERT_GT(size, 0u) << driver::Narrow(path);
        block.resize(size);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    }
    // Looks one key up in the string table 040904B0: language 0x0409, US English, and code page
    // 0x04B0, which is 1200, Unicode.
    std::wstring Value(const wchar_t* key)
    {
        std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
        void* value = NULL;
        UINT length = 0;
        // A missing key becomes a visible text, so the comparison fails with a readable message
        // and no null pointer is followed.
        if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || value == NULL)
            return L"(missing)";
        // The length counts the terminating null, so "TOLVA" can come back as 6 characters. The
        // nulls at the end are removed, or the comparison with a plain string would fail.
        std::wstring text(static_cast<const wchar_t*>(value), length);
        while (!text.empty() && text.back() == L'\0')
            text.pop_back();
        return text;
    }
    std::wstring path;
    // VerQueryValueW returns pointers into this buffer, not copies, so it must stay unchanged
    // while they are in use.
    std::vector<uint8_t> block;
};

TEST_P(VersionBlock, FixedPartHasTheStatedVersionsAndFlags)
{
    VS_FIXEDFILEINFO* fixed = NULL;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(sizeof(VS_FIXEDFILEINFO), length);
    EXPECT_EQ(0xFEEF04BDu, fixed->dwSignature);
    EXPECT_EQ(0x00010000u, fixed->dwStrucVersion);
    EXPECT_EQ(CORVANE_FILE_VERSION_MS, fixed->dwFileVersionMS);
    EXPECT_EQ(CORVANE_FILE_VERSION_LS, fixed->dwFileVersionLS);
    // The product version is held to the same constants as the file version, so the two must move
    // together.
    EXPECT_EQ(CORVANE_FILE_VERSION_MS, fixed->dwProductVersionMS);
    EXPECT_EQ(CORVANE_FILE_VERSION_LS, fixed->dwProductVersionLS);
    EXPECT_EQ(0x3Fu, fixed->dwFileFlagsMask);
    EXPECT_EQ(GetParam().fileFlags, fixed->dwFileFlags);
    EXPECT_EQ(static_cast<DWORD>(VOS_NT_WINDOWS32), fixed->dwFileOS);
    EXPECT_EQ(static_cast<DWORD>(VFT_APP), fixed->dwFileType);
    EXPECT_EQ(0u, fixed->dwFileSubtype);
    EXPECT_EQ(0u, fixed->dwFileDateMS);
    EXPECT_EQ(0u, fixed->dwFileDateLS);
}

TEST_P(VersionBlock, StringTableHoldsEveryKey)
{
    const struct
    {
        const wchar_t* key;
        const wchar_t* value;
    } rows[] = {
        {L"CompanyName", L"TOLVA"},
        {L"FileDescription", GetParam().description},
        {L"FileVersion", CORVANE_FILE_VERSION_W},
        {L"InternalName", GetParam().fileName},
        {L"OriginalFilename", GetParam().fileName},
        {L"ProductName", L"Corvane"},
        {L"ProductVersion", CORVANE_FILE_VERSION_W},
    };
    for (const auto& row : rows)
        EXPECT_EQ(std::wstring(row.value), Value(row.key)) << driver::Narrow(row.key);
}

TEST_P(VersionBlock, TranslationIsUsEnglishUnicode)
{
    WORD* translation = NULL;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    // One language and code page pair takes 4 bytes; a second pair would make the length 8 and
    // fail here.
    ASSERT_EQ(4u, length);
    EXPECT_EQ(0x0409, translation[0]);
    // 1200 is 0x04B0, so this pair names the same string table that Value reads.
    EXPECT_EQ(1200, translation[1]);
}

TEST_P(VersionBlock, TheBlockIsStoredInJapaneseOnly)
{
    // The language a resource is filed under is separate from the translation written inside it,
    // and the version functions do not report it. The module is therefore opened as data and its
    // resource directory is asked.
    OwnedModule module(LoadLibraryExW(path.c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_NE(nullptr, module.Get());
    EXPECT_EQ(std::vector<WORD>{MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT)},
              resources::Languages(module.Get(), RT_VERSION, MAKEINTRESOURCEW(1)));
}

// The row's name becomes the end of the test's name, as in
// BothPrograms/VersionBlock.StringTableHoldsEveryKey/Setup, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothPrograms, VersionBlock, ::testing::ValuesIn(Programs),
                         [](const ::testing::TestParamInfo<Program>& info)
                         { return std::string(info.param.name); });

} // namespace
