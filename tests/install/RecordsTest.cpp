// The settings marker and the uninstall entry, written into the real registry
// and read back value by value.
#include "ImportHook.h"
#include "InstallTestSupport.h"

#include "install/Install.h"
#include "startup/Startup.h"

#include <gtest/gtest.h>

#include <shellapi.h>

#include <string>
#include <vector>

namespace
{

// Checks what the setup writes to the registry by reading each value back through the shared
// helpers, and by listening to the registry calls themselves where order, handles or failures
// matter. RegistryCallLog diverts three advapi32 functions into the Counted functions, which
// append to Calls, may refuse, and otherwise pass the call on. Calls, the refusal settings and the
// hook pointers are globals, so one log at a time may exist, and its checks run while it lives.
// SetupTitle is global too and some tests overwrite it, so a test that relies on the normal title
// composes it first. The uninstall tests write below HKEY_LOCAL_MACHINE and the settings tests
// below HKEY_CURRENT_USER, with the fixtures deleting earlier keys before each of their tests.
const wchar_t Uninstaller[] = L"C:\\Program Files\\TOLVA\\CorvaneVer.1.0.0\\Uninst.exe";
const wchar_t ProductExe[] = L"C:\\Program Files\\TOLVA\\CorvaneVer.1.0.0\\Corvane.exe";
const wchar_t Url[] = L"https://www.tolva.example/";

// Every registry call the code under test makes, passed on to the system.
struct RegistryCall
{
    std::string function;
    // For a create this is the root that was passed in; for a set or a close it is the handle
    // being used, which can be compared with the created field of an earlier record.
    HKEY key;
    std::wstring name; // subkey or value name
    DWORD reserved;
    DWORD options;
    REGSAM access;
    DWORD type;
    DWORD bytes;
    // Holds the number of a four-byte REG_DWORD write and stays 0 for any other call, so text
    // values are checked by their byte count instead.
    DWORD number;
    HKEY created; // the key a successful create handed out
};
// In the order the calls were made. The list is emptied when a log is constructed, not when it
// ends.
std::vector<RegistryCall> Calls;
LONG RefuseCreate = ERROR_SUCCESS; // returned instead of creating
std::wstring RefusedValue;         // a value write that fails
// The Counted functions must have the exact signatures of the system's functions and so get no
// object passed; they reach the real functions through these pointers.
ImportHook* CreateHook = NULL;
ImportHook* SetHook = NULL;
ImportHook* CloseHook = NULL;

typedef LONG(WINAPI* CreateKeyFunction)(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM,
                                        LPSECURITY_ATTRIBUTES, PHKEY, LPDWORD);
typedef LONG(WINAPI* SetValueFunction)(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD);
typedef LONG(WINAPI* CloseKeyFunction)(HKEY);

LONG WINAPI CountedCreate(HKEY root, LPCWSTR subkey, DWORD reserved, LPWSTR keyClass, DWORD options,
                          REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                          LPDWORD disposition)
{
    // Recorded before the refusal is decided, so a refused create still counts as an attempt. Its
    // created field stays NULL, which tells it from a successful one.
    Calls.push_back({"create", root, subkey, reserved, options, access, 0, 0, 0, NULL});
    if (RefuseCreate != ERROR_SUCCESS)
        return RefuseCreate;
    LONG status = ((CreateKeyFunction)CreateHook->Original())(
        root, subkey, reserved, keyClass, options, access, security, result, disposition);
    // The handle is known only after the real call, so it is filled into the record just added. It
    // is read only on success, since a failed create hands out no usable key.
    if (status == ERROR_SUCCESS)
        Calls.back().created = *result;
    return status;
}

LONG WINAPI CountedSet(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD bytes)
{
    DWORD number = 0;
    // The size is checked along with the type, so that a REG_DWORD write of a wrong length is
    // never read past its end; it shows up as number 0 with its odd byte count.
    if (type == REG_DWORD && bytes == 4)
        memcpy(&number, data, 4);
    Calls.push_back({"set", key, name ? name : L"", reserved, 0, 0, type, bytes, number, NULL});
    // The refused write is already in Calls but never reaches the registry. A test can therefore
    // see both that it was tried and that the value is absent.
    if (RefusedValue == (name ? name : L""))
        return ERROR_ACCESS_DENIED;
    return ((SetValueFunction)SetHook->Original())(key, name, reserved, type, data, bytes);
}

LONG WINAPI CountedClose(HKEY key)
{
    Calls.push_back({"close", key, L"", 0, 0, 0, 0, 0, 0, NULL});
    return ((CloseKeyFunction)CloseHook->Original())(key);
}

// Counts the registry calls for the life of the object.
class RegistryCallLog
{
  public:
    RegistryCallLog()
        : create("advapi32.dll", "RegCreateKeyExW", (void*)CountedCreate),
          set("advapi32.dll", "RegSetValueExW", (void*)CountedSet),
          close("advapi32.dll", "RegCloseKey", (void*)CountedClose)
    {
        // The members are constructed before this body runs, so the pointers refer to complete
        // hooks. The settings are reset here and again in the destructor, so a refusal set by one
        // test can't reach the next.
        CreateHook = &create;
        SetHook = &set;
        CloseHook = &close;
        Calls.clear();
        RefuseCreate = ERROR_SUCCESS;
        RefusedValue.clear();
    }
    ~RegistryCallLog()
    {
        RefuseCreate = ERROR_SUCCESS;
        RefusedValue.clear();
    }
    bool Installed() const
    {
        // Tests assert this first: with a hook that did not take, a count of 0 would prove
        // nothing.
        return create.Installed() && set.Installed() && close.Installed();
    }
    int Count(const char* function) const
    {
        int count = 0;
        // The comparison yields 0 or 1, so the sum is the number of matching records. Refused
        // calls are included.
        for (const RegistryCall& call : Calls)
            count += call.function == function;
        return count;
    }

  private:
    ImportHook create, set, close;
};

// Makes a std::wstring of a literal or array, so that EXPECT_EQ compares the characters; two plain
// wchar_t pointers would be compared by address.
std::wstring Text(const wchar_t* text)
{
    return text;
}

struct ExpectedValue
{
    const wchar_t* name;
    DWORD type;
    std::wstring text; // REG_SZ
    DWORD number;      // REG_DWORD
};

// The order of this list is part of the expectation, since one test matches entry i with the write
// recorded at Calls[i + 1]. The texts assume that SetupTitle is \"Corvane Ver.1.0.0\" and that the
// Uninstaller and ProductExe constants are passed in. Only the size varies, given in KiB and not
// in bytes.
std::vector<ExpectedValue> ExpectedEntry(DWORD estimatedSize)
{
    return {
        {L"DisplayName", REG_SZ, L"Corvane Ver.1.0.0", 0},
        {L"UninstallString", REG_SZ,
         L"\"C:\\Program Files\\TOLVA\\CorvaneVer.1.0.0\\Uninst.exe\" \"TOLVA_CorvaneVer.1.0.0\" "
         L"\"Corvane Ver.1.0.0\" \"CorvaneVer.1.0.0\"",
         0},
        {L"DisplayVersion", REG_SZ, L"Ver.1.0.0", 0},
        {L"Publisher", REG_SZ, L"TOLVA", 0},
        {L"DisplayIcon", REG_SZ, ProductExe, 0},
        {L"HelpLink", REG_SZ, Url, 0},
        {L"URLInfoAbout", REG_SZ, Url, 0},
        {L"URLUpdateInfo", REG_SZ, Url, 0},
        {L"NoModify", REG_DWORD, L"", 1},
        {L"NoRepair", REG_DWORD, L"", 1},
        {L"EstimatedSize", REG_DWORD, L"", estimatedSize},
    };
}

// Looks only at the listed values, so callers add a value count to catch extra ones. A failed
// ASSERT here leaves this function but not the calling test, which goes on with its own checks.
void ExpectEntry(const std::vector<ExpectedValue>& expected)
{
    for (const ExpectedValue& value : expected)
    {
        RegistryValue stored = ReadRegistryValue(HKEY_LOCAL_MACHINE, UninstallKeyPath, value.name);
        ASSERT_EQ(ERROR_SUCCESS, stored.status) << value.name;
        EXPECT_EQ(value.type, stored.type) << value.name;
        if (value.type == REG_SZ)
        {
            // The terminating null is stored: (characters + 1) * 2 bytes.
            EXPECT_EQ((value.text.size() + 1) * 2, stored.data.size()) << value.name;
            EXPECT_EQ(value.text, RegistryText(stored)) << value.name;
            // The next check indexes the last two bytes, which would run before the start of an
            // empty vector. Those bytes form the final UTF-16 unit, and their OR is 0 only when
            // both are 0.
            ASSERT_GE(stored.data.size(), 2u);
            EXPECT_EQ(0, stored.data[stored.data.size() - 1] | stored.data[stored.data.size() - 2])
                << value.name;
        }
        else
        {
            EXPECT_EQ(4u, stored.data.size()) << value.name;
            EXPECT_EQ(value.number, RegistryNumber(stored)) << value.name;
        }
    }
}

class UninstallEntry : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The command line tests put other titles into SetupTitle, and tests may run in any order.
        // Composing it anew and removing the whole key, with its subkeys, gives each test the same
        // start.
        ComposeSetupTitle();
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, UninstallKeyPath);
    }
};

TEST_F(UninstallEntry, ElevenValuesReadBackWithTypesByteCountsAndData)
{
    ASSERT_STREQ(L"Corvane Ver.1.0.0", SetupTitle);
    // 5 * 1024 + 1000 is 6120 bytes, nearly 6 KiB, yet 5 is expected because the size is truncated
    // and not rounded.
    EXPECT_NE(0, WriteUninstallEntry(Uninstaller, ProductExe, 5 * 1024 + 1000));
    ExpectEntry(ExpectedEntry(5));
    EXPECT_EQ(11u, RegistryValueCount(HKEY_LOCAL_MACHINE, UninstallKeyPath));
    RegistryValue version =
        ReadRegistryValue(HKEY_LOCAL_MACHINE, UninstallKeyPath, L"DisplayVersion");
    // \"Ver.1.0.0\" has 9 characters; with the null that makes 10 units of 2 bytes, so 20 bytes.
    EXPECT_EQ(20u, version.data.size());
}

TEST_F(UninstallEntry, SecondRunRewritesTheListedValuesAndLeavesOthersAlone)
{
    HKEY key = NULL;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, UninstallKeyPath, 0, NULL, 0,
                                             KEY_ALL_ACCESS, NULL, &key, NULL));
    const wchar_t old[] = L"An older title";
    // Two values of the entry are planted with the wrong type, one as REG_EXPAND_SZ and one as
    // text where a number belongs. The rewrite has to replace type, length and data, not just the
    // data.
    RegSetValueExW(key, L"DisplayName", 0, REG_EXPAND_SZ, (const BYTE*)old, sizeof old);
    RegSetValueExW(key, L"EstimatedSize", 0, REG_SZ, (const BYTE*)old, sizeof old);
    const wchar_t comment[] = L"kept by the publisher";
    RegSetValueExW(key, L"Comments", 0, REG_SZ, (const BYTE*)comment, sizeof comment);
    HKEY child = NULL;
    RegCreateKeyExW(key, L"Child", 0, NULL, 0, KEY_ALL_ACCESS, NULL, &child, NULL);
    RegCloseKey(child);
    RegCloseKey(key);

    // The two runs give different sizes, 2047 / 1024 = 1 and then 3000 / 1024 = 2, so the 2
    // expected below can only come from the second.
    EXPECT_NE(0, WriteUninstallEntry(Uninstaller, ProductExe, 2047));
    EXPECT_NE(0, WriteUninstallEntry(Uninstaller, ProductExe, 3000));

    ExpectEntry(ExpectedEntry(2));
    RegistryValue kept = ReadRegistryValue(HKEY_LOCAL_MACHINE, UninstallKeyPath, L"Comments");
    EXPECT_EQ(REG_SZ, kept.type);
    EXPECT_EQ(Text(comment), RegistryText(kept));
    // Eleven values of the entry plus the planted Comments. The subkey is not a value and is
    // checked on its own.
    EXPECT_EQ(12u, RegistryValueCount(HKEY_LOCAL_MACHINE, UninstallKeyPath));
    EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE,
                                  (std::wstring(UninstallKeyPath) + L"\\Child").c_str()));
}

TEST_F(UninstallEntry, ValuesAreWrittenInOrderAndAFailedWriteStopsNone)
{
    RegistryCallLog log;
    ASSERT_TRUE(log.Installed());
    // DisplayIcon is the fifth of the eleven values, so six more writes must follow the refused
    // one. The result is still 1: a value that can't be written does not make the whole entry
    // fail.
    RefusedValue = L"DisplayIcon";
    EXPECT_EQ(1, WriteUninstallEntry(Uninstaller, ProductExe, 4096));

    std::vector<ExpectedValue> expected = ExpectedEntry(4);
    // An ASSERT, since the fixed indexes up to Calls[12] below are valid only with exactly this
    // many records.
    ASSERT_EQ(13u, Calls.size()); // create, eleven values, close
    EXPECT_EQ("create", Calls[0].function);
    EXPECT_EQ(HKEY_LOCAL_MACHINE, Calls[0].key);
    EXPECT_EQ(
        Text(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TOLVA_CorvaneVer.1.0.0"),
        Calls[0].name);
    EXPECT_EQ(0u, Calls[0].reserved);
    EXPECT_EQ(0u, Calls[0].options); // a lasting key
    EXPECT_EQ((REGSAM)KEY_ALL_ACCESS, Calls[0].access);
    // Every write and the close must use this handle, the one the create gave out.
    HKEY entryKey = Calls[0].created;
    EXPECT_NE((HKEY)NULL, entryKey);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const RegistryCall& call = Calls[i + 1];
        EXPECT_EQ("set", call.function) << i;
        EXPECT_EQ(entryKey, call.key) << i;
        EXPECT_EQ(Text(expected[i].name), call.name) << i;
        EXPECT_EQ(0u, call.reserved) << i;
        EXPECT_EQ(expected[i].type, call.type) << i;
        if (expected[i].type == REG_SZ)
            EXPECT_EQ((expected[i].text.size() + 1) * 2, call.bytes) << i;
        else
            EXPECT_EQ(expected[i].number, call.number) << i;
    }
    EXPECT_EQ("close", Calls[12].function);
    EXPECT_EQ(entryKey, Calls[12].key);

    RegistryValue refused = ReadRegistryValue(HKEY_LOCAL_MACHINE, UninstallKeyPath, L"DisplayIcon");
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, refused.status);
    // One fewer than eleven: the refused value is missing and the ones after it arrived.
    EXPECT_EQ(10u, RegistryValueCount(HKEY_LOCAL_MACHINE, UninstallKeyPath));
}

TEST_F(UninstallEntry, AKeyThatCannotBeCreatedWritesNothing)
{
    RegistryCallLog log;
    ASSERT_TRUE(log.Installed());
    RefuseCreate = ERROR_ACCESS_DENIED;
    // With no key there is nothing to write to and nothing to close, so the single create attempt
    // must be the only recorded call and the result is 0.
    EXPECT_EQ(0, WriteUninstallEntry(Uninstaller, ProductExe, 4096));
    EXPECT_EQ(1, log.Count("create"));
    EXPECT_EQ(0, log.Count("set"));
    EXPECT_EQ(0, log.Count("close"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath));
}

// The installed size in whole KiB, truncated, of a 32-bit sum that wraps.
TEST(EstimatedSize, WholeKibibytesOfTheWrappedSum)
{
    // The pairs sit on both sides of a KiB boundary: 1023 gives 0 and 1024 gives 1. The largest
    // sum, 2^32 - 1, gives 2^22 - 1 = 0x3FFFFF.
    const struct
    {
        DWORD bytes;
        DWORD kib;
    } cases[] = {{0, 0}, {1023, 0}, {1024, 1}, {2047, 1}, {2048, 2}, {0xFFFFFFFFu, 0x3FFFFFu}};
    for (const auto& item : cases)
        EXPECT_EQ(item.kib, EstimatedSizeFromBytes(item.bytes)) << item.bytes;

    // 3 GiB + 1.5 GiB + 2053 bytes wraps past 4 GiB to 0.5 GiB + 2053.
    const unsigned long long sizes[] = {3ull << 30, 3ull << 29, 2053};
    // In hexadecimal the steps are 0xC0000000, then 0x120000000 cut to 0x20000000, then
    // 0x20000805. The wrap happens at the second addition and the last size is added to what
    // remains.
    DWORD sum = 0;
    for (unsigned long long size : sizes)
        sum = AddInstalledBytes(sum, size);
    EXPECT_EQ((1u << 29) + 2053u, sum);
    // 2^29 / 1024 is 2^19, and 2053 is 2 * 1024 + 5, so the remaining 5 bytes are dropped.
    EXPECT_EQ((1u << 19) + 2u, EstimatedSizeFromBytes(sum));
    // A file past 4 GiB adds the low 32 bits of its size.
    EXPECT_EQ(100u + (1u << 30), AddInstalledBytes(0, (5ull << 30) + 100));
}

TEST(EstimatedSize, StoredValueIsTheTruncatedKibCount)
{
    // These tests have no fixture, so the title is composed here. The key is not deleted between
    // the cases; each write has to replace the size left by the one before.
    ComposeSetupTitle();
    const struct
    {
        DWORD bytes;
        DWORD kib;
    } cases[] = {{1023, 0}, {1024, 1}, {2047, 1}, {(1u << 29) + 2053u, (1u << 19) + 2u}};
    for (const auto& item : cases)
    {
        ASSERT_NE(0, WriteUninstallEntry(Uninstaller, ProductExe, item.bytes));
        RegistryValue stored =
            ReadRegistryValue(HKEY_LOCAL_MACHINE, UninstallKeyPath, L"EstimatedSize");
        EXPECT_EQ((DWORD)REG_DWORD, stored.type) << item.bytes;
        EXPECT_EQ(item.kib, RegistryNumber(stored)) << item.bytes;
    }
}

// Splits a command line as the system does when it starts the uninstaller.
std::vector<std::wstring> SplitCommandLine(const wchar_t* commandLine)
{
    std::vector<std::wstring> fields;
    int count = 0;
    // The pointers and their strings share one block, so the strings are copied before the single
    // LocalFree. On failure the result is NULL: the loop is skipped, LocalFree accepts NULL, and
    // the caller sees an empty list.
    LPWSTR* arguments = CommandLineToArgvW(commandLine, &count);
    for (int i = 0; arguments != NULL && i < count; ++i)
        fields.push_back(arguments[i]);
    LocalFree(arguments);
    return fields;
}

TEST(UninstallCommandLine, FourQuotedFieldsWhateverTheBlanks)
{
    // Covers paths and titles with single blanks, two blanks in a row, parentheses and characters
    // outside ASCII. The quotes must keep each one a single field with its blanks unchanged.
    const struct
    {
        const wchar_t* title;
        const wchar_t* uninstaller;
    } cases[] = {
        {L"Corvane Ver.1.0.0", Uninstaller},
        {L"Corvane  Trial Edition Ver.1.0.0",
         L"C:\\Program Files (x86)\\My Maker\\Corvane Ver 1\\Uninst.exe"},
        {L"コルヴァネ Ver.1.0.0", L"D:\\アプリ フォルダ\\TOLVA\\CorvaneVer.1.0.0\\Uninst.exe"},
    };
    for (const auto& item : cases)
    {
        // Only the uninstaller path is passed to the formatter; it takes the title from
        // SetupTitle, so that is set for each case.
        wcscpy_s(SetupTitle, SETUP_TITLE_CHARS, item.title);
        wchar_t commandLine[UNINSTALL_COMMAND_CHARS];
        ASSERT_NE(0, FormatUninstallCommandLine(commandLine, item.uninstaller));
        std::wstring expected = std::wstring(L"\"") + item.uninstaller +
                                L"\" \"TOLVA_CorvaneVer.1.0.0\" \"" + item.title +
                                L"\" \"CorvaneVer.1.0.0\"";
        EXPECT_EQ(expected, std::wstring(commandLine));
        std::vector<std::wstring> fields = SplitCommandLine(commandLine);
        // Must hold before the fields are indexed. A missing quote would split a title or path at
        // its blanks and give more than four.
        ASSERT_EQ(4u, fields.size()) << item.title;
        EXPECT_EQ(Text(item.uninstaller), fields[0]);
        EXPECT_EQ(Text(L"TOLVA_CorvaneVer.1.0.0"), fields[1]);
        EXPECT_EQ(Text(item.title), fields[2]);
        EXPECT_EQ(Text(L"CorvaneVer.1.0.0"), fields[3]);
    }
}

TEST(UninstallCommandLine, SecondFieldNamesTheUninstallKeyAndIsStoredSo)
{
    std::wstring keyPath = UninstallKeyPath;
    // The text after the last backslash is the name of the uninstall key itself. The command line
    // has to carry the same name, so a change to one needs the same change to the other.
    std::wstring lastComponent = keyPath.substr(keyPath.rfind(L'\\') + 1);
    EXPECT_EQ(Text(L"TOLVA_CorvaneVer.1.0.0"), lastComponent);

    wcscpy_s(SetupTitle, SETUP_TITLE_CHARS, L"Corvane Trial Ver.1.0.0");
    const wchar_t uninstaller[] = L"C:\\Program Files\\Some Where\\Uninst.exe";
    ASSERT_NE(0, WriteUninstallEntry(uninstaller, ProductExe, 0));
    RegistryValue stored =
        ReadRegistryValue(HKEY_LOCAL_MACHINE, UninstallKeyPath, L"UninstallString");
    std::vector<std::wstring> fields = SplitCommandLine(RegistryText(stored).c_str());
    ASSERT_EQ(4u, fields.size());
    EXPECT_EQ(Text(uninstaller), fields[0]);
    EXPECT_EQ(lastComponent, fields[1]);
    EXPECT_EQ(Text(L"Corvane Trial Ver.1.0.0"), fields[2]);
    // The title is stored twice, as DisplayName and as the third field of the command line, and
    // both copies must agree.
    RegistryValue name = ReadRegistryValue(HKEY_LOCAL_MACHINE, UninstallKeyPath, L"DisplayName");
    EXPECT_EQ(RegistryText(name), fields[2]);
}

TEST(UninstallCommandLine, TheLongestInputsFit)
{
    // The longest path and title the fixed buffers can hold.
    std::wstring title(SETUP_TITLE_CHARS - 1, L'T');
    wcscpy_s(SetupTitle, SETUP_TITLE_CHARS, title.c_str());
    // \"C:\\\" takes 3 characters and the rest PATH_CHARS - 4, so the path has PATH_CHARS - 1 and
    // leaves room for its null. Besides path and title the command line needs 22 + 16 characters
    // for the fixed fields, 8 quotes, 3 blanks and a null, 50 in all. UNINSTALL_COMMAND_CHARS must
    // therefore be at least PATH_CHARS + SETUP_TITLE_CHARS + 48.
    std::wstring path = L"C:\\" + std::wstring(PATH_CHARS - 4, L'p');
    wchar_t commandLine[UNINSTALL_COMMAND_CHARS];
    ASSERT_NE(0, FormatUninstallCommandLine(commandLine, path.c_str()));
    std::vector<std::wstring> fields = SplitCommandLine(commandLine);
    ASSERT_EQ(4u, fields.size());
    EXPECT_EQ(path, fields[0]);
    EXPECT_EQ(title, fields[2]);
}

class SettingsKey : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Removes the parent as well as the settings key. A volatile parent left by the last test
        // of this fixture would otherwise make every later Open fail.
        DeleteRegistryTree(HKEY_CURRENT_USER, L"Software\\tolva");
    }
};

TEST_F(SettingsKey, OpenThenSetInstallFlagWritesTheMarker)
{
    {
        ProductSettingsKey settings;
        EXPECT_EQ(0, settings.IsOpen);
        ASSERT_EQ(1, settings.Open());
        EXPECT_NE(0, settings.IsOpen);
        EXPECT_EQ(1, settings.SetInstallFlag());
        EXPECT_EQ(1, settings.Close());
        EXPECT_EQ(0, settings.IsOpen);
    }
    RegistryValue marker = ReadRegistryValue(HKEY_CURRENT_USER, SettingsKeyPath, L"Install");
    ASSERT_EQ(ERROR_SUCCESS, marker.status);
    EXPECT_EQ((DWORD)REG_DWORD, marker.type);
    EXPECT_EQ(4u, marker.data.size());
    EXPECT_EQ(1u, RegistryNumber(marker));
    // The marker is the only value: opening the key and setting the flag write nothing else.
    EXPECT_EQ(1u, RegistryValueCount(HKEY_CURRENT_USER, SettingsKeyPath));

    // Over an existing key: opened again, the marker rewritten, other values kept.
    HKEY key = NULL;
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExW(HKEY_CURRENT_USER, SettingsKeyPath, 0, KEY_ALL_ACCESS, &key));
    // Both values start at 0, so afterwards a 1 in Install shows that the marker was rewritten and
    // a 0 in Language shows that its neighbour was left alone.
    DWORD zero = 0;
    RegSetValueExW(key, L"Install", 0, REG_DWORD, (const BYTE*)&zero, 4);
    RegSetValueExW(key, L"Language", 0, REG_DWORD, (const BYTE*)&zero, 4);
    RegCloseKey(key);
    ProductSettingsKey again;
    ASSERT_EQ(1, again.Open());
    EXPECT_EQ(1, again.SetInstallFlag());
    again.Close();
    EXPECT_EQ(1u,
              RegistryNumber(ReadRegistryValue(HKEY_CURRENT_USER, SettingsKeyPath, L"Install")));
    EXPECT_EQ(0u,
              RegistryNumber(ReadRegistryValue(HKEY_CURRENT_USER, SettingsKeyPath, L"Language")));
}

// Operations: O Open, S SetInstallFlag, C Close, D destroy. Results: one digit
// per operation ('-' for destroy); then the registry calls the sequence makes.
struct StateCase
{
    const char* operations;
    const char* results;
    int creates;
    int sets;
    int closes;
};

TEST_F(SettingsKey, StateTable)
{
    // Setting the flag on a closed object gives 0, while closing one gives 1, as there is nothing
    // left to do. In \"OOCD\" the second Open first closes the key it holds, hence two creates and
    // two closes. In \"OD\" the destructor does the closing, and in \"OCD\" it must not close
    // again.
    const StateCase cases[] = {
        {"D", "-", 0, 0, 0},           {"SD", "0-", 0, 0, 0},     {"CD", "1-", 0, 0, 0},
        {"OD", "1-", 1, 0, 1},         {"OCD", "11-", 1, 0, 1},   {"OCCD", "111-", 1, 0, 1},
        {"OSCD", "111-", 1, 1, 1},     {"OCSD", "110-", 1, 0, 1}, {"OOCD", "111-", 2, 0, 2},
        {"OSOSCD", "11111-", 2, 2, 2},
    };
    for (const StateCase& item : cases)
    {
        // A new log for each case empties Calls, so the counts belong to this sequence alone.
        RegistryCallLog log;
        ASSERT_TRUE(log.Installed());
        // On the heap, so that 'D' can destroy the object inside the sequence and its closing is
        // recorded before the counts are checked.
        ProductSettingsKey* settings = new ProductSettingsKey;
        std::string results;
        for (const char* operation = item.operations; *operation; ++operation)
        {
            switch (*operation)
            {
            case 'O':
                results += (char)('0' + settings->Open());
                break;
            case 'S':
                results += (char)('0' + settings->SetInstallFlag());
                break;
            case 'C':
                results += (char)('0' + settings->Close());
                break;
            case 'D':
                delete settings;
                // Makes the delete at the end of the case do nothing after a 'D'; that delete
                // frees the object of a sequence without one.
                settings = NULL;
                results += '-';
                break;
            }
        }
        EXPECT_EQ(std::string(item.results), results) << item.operations;
        EXPECT_EQ(item.creates, log.Count("create")) << item.operations;
        EXPECT_EQ(item.sets, log.Count("set")) << item.operations;
        EXPECT_EQ(item.closes, log.Count("close")) << item.operations;
        // Every key that was opened is closed exactly once, before any other is
        // opened, and only a key that is open is ever closed or written.
        HKEY open = NULL;
        // Replays the recorded calls with at most one key open. For \"OOCD\" the order must be
        // create, close, create, close; two creates in a row would fail at the second, although
        // the totals could still match.
        for (const RegistryCall& call : Calls)
        {
            if (call.function == "create")
            {
                EXPECT_EQ((HKEY)NULL, open) << item.operations << ": a key would leak";
                open = call.created;
            }
            else
            {
                EXPECT_EQ(open, call.key) << item.operations << " " << call.function;
                if (call.function == "close")
                    open = NULL;
            }
        }
        EXPECT_EQ((HKEY)NULL, open) << item.operations;
        delete settings;
    }
}

TEST_F(SettingsKey, AClosedObjectNeverTouchesTheHandleItHolds)
{
    // A stale handle in Key while closed: neither written to nor closed again.
    HKEY planted = NULL;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\tolva\\Planted", 0,
                                             NULL, 0, KEY_ALL_ACCESS, NULL, &planted, NULL));
    {
        // Never opened, so IsOpen is 0 while Key holds a valid handle. The object must go by
        // IsOpen and not by whether Key is set.
        ProductSettingsKey settings;
        settings.Key = planted;
        EXPECT_EQ(0, settings.SetInstallFlag());
        EXPECT_EQ(1, settings.Close());
    }
    // Runs after the object is destroyed, so it covers the destructor as well as Close. A handle
    // closed by either would give an error here.
    EXPECT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(planted, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
                                              NULL, NULL, NULL, NULL));
    EXPECT_EQ(0u, RegistryValueCount(HKEY_CURRENT_USER, L"Software\\tolva\\Planted"));
    RegCloseKey(planted);
}

TEST_F(SettingsKey, OpenFailsUnderAVolatileParent)
{
    HKEY parent = NULL;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\tolva", 0, NULL, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, NULL, &parent, NULL));
    // The system refuses a lasting key under a volatile one.
    HKEY probe = NULL;
    // Confirms the premise on this machine; if the system allowed a lasting key here, the failure
    // expected from Open would not come. The volatile key itself outlasts the closed handle.
    ASSERT_NE(ERROR_SUCCESS,
              RegCreateKeyExW(parent, L"Probe", 0, NULL, 0, KEY_ALL_ACCESS, NULL, &probe, NULL));
    RegCloseKey(parent);

    // Started after the parent and the probe are made, so that their creates are not counted.
    RegistryCallLog log;
    ASSERT_TRUE(log.Installed());
    {
        // The inner scope ends the object before the counting, so the 0 closes below include its
        // destructor. A failed Open leaves nothing to write to or close, and it is tried only
        // once.
        ProductSettingsKey settings;
        EXPECT_EQ(0, settings.Open());
        EXPECT_EQ(0, settings.IsOpen);
        EXPECT_EQ(0, settings.SetInstallFlag());
    }
    EXPECT_EQ(1, log.Count("create"));
    EXPECT_EQ(0, log.Count("set"));
    EXPECT_EQ(0, log.Count("close"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, SettingsKeyPath));
}

} // namespace
