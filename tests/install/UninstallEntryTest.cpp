// The uninstall entry and its command line, written into the real registry
// and read back value by value.
#include "InstallTestSupport.h"
#include "RegistryCallLog.h"

#include "install/Install.h"
#include "startup/SetupState.h"

#include <gtest/gtest.h>

#include <shellapi.h>

#include <string>
#include <vector>
#include "corvane_identity.h"

namespace
{

// Runs WriteUninstallEntry, FormatUninstallCommandLine and AddInstalledBytes and compares the
// resulting registry values or command line with expectations spelled out here. Tests of the
// UninstallEntry fixture begin with the key deleted, so their exact value counts hold; the plain
// suites write over whatever entry is already there. SetupTitle is a global shared by all of them:
// it feeds DisplayName and the third field of the command line, so it has to be set before an
// entry or a command line is made. Two tests keep a RegistryCallLog alive while one registry call
// is made to fail, and count the calls that were made.
const wchar_t Uninstaller[] =
    L"C:\\Program Files\\TOLVA\\Corvane" CORVANE_VERSION_TAG_W L"\\Uninst.exe";
const wchar_t ProductExe[] =
    L"C:\\Program Files\\TOLVA\\Corvane" CORVANE_VERSION_TAG_W L"\\Corvane.exe";
const wchar_t Url[] = CORVANE_HELP_URL_W;

// Gives a std::wstring so that == and != compare characters; between two wchar_t pointers they
// would compare addresses, as in the DisplayIcon filter further down.
std::wstring Text(const wchar_t* text)
{
    return text;
}

// One registry value as it should be stored. The type decides which of text and number is
// compared; the other one is only filler.
struct ExpectedValue
{
    const wchar_t* name;
    DWORD type;
    std::wstring text; // REG_SZ
    DWORD number;      // REG_DWORD
};

// The size is in KiB here, while WriteUninstallEntry takes bytes: a test that writes 4096 expects
// ExpectedEntry(4). The title inside DisplayName and UninstallString is the one ComposeSetupTitle
// makes, so the list does not fit an entry written under another SetupTitle.
std::vector<ExpectedValue> ExpectedEntry(DWORD estimatedSize)
{
    return {
        {L"DisplayName", REG_SZ, L"Corvane " CORVANE_VERSION_TAG_W, 0},
        {L"UninstallString", REG_SZ,
         L"\"C:\\Program "
         L"Files\\TOLVA\\Corvan"
         L"e" CORVANE_VERSION_TAG_W L"\\Uninst.exe\" \"TOLVA_Corvane" CORVANE_VERSION_TAG_W L"\" "
         L"\"Corvane " CORVANE_VERSION_TAG_W L"\" \"Corvane" CORVANE_VERSION_TAG_W L"\"",
         0},
        {L"DisplayVersion", REG_SZ, CORVANE_VERSION_TAG_W, 0},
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

// Checks only the values listed, so an extra value in the key goes unnoticed here; the tests
// compare RegistryValueCount for that. A failed ASSERT leaves this function alone: the remaining
// values are not checked, but the calling test goes on.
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
            // Without two bytes, the index size() - 2 below would wrap around and read out of
            // bounds.
            ASSERT_GE(stored.data.size(), 2u);
            // The last two bytes are the two halves of the final UTF-16 unit; their OR is zero
            // only if both are, which makes that unit the terminating null.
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

// Gives each test a composed title and no uninstall key. The key goes before the test and not
// after it, so the last entry written stays in the registry.
class UninstallEntry : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ComposeSetupTitle();
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, UninstallKeyPath);
    }
};

TEST_F(UninstallEntry, ElevenValuesReadBackWithTypesByteCountsAndData)
{
    ASSERT_STREQ(L"Corvane " CORVANE_VERSION_TAG_W, SetupTitle);
    // 5 * 1024 + 1000 is 6120 bytes, which is 5 whole KiB; rounding up or to the nearest would
    // give 6.
    EXPECT_NE(0, WriteUninstallEntry(Uninstaller, ProductExe, 5 * 1024 + 1000));
    ExpectEntry(ExpectedEntry(5));
    EXPECT_EQ(11u, RegistryValueCount(HKEY_LOCAL_MACHINE, UninstallKeyPath));
    RegistryValue version =
        ReadRegistryValue(HKEY_LOCAL_MACHINE, UninstallKeyPath, L"DisplayVersion");
    // 20 bytes are ten UTF-16 units: a tag of nine characters and the terminating null.
    EXPECT_EQ(20u, version.data.size());
}

TEST_F(UninstallEntry, SecondRunRewritesTheListedValuesAndLeavesOthersAlone)
{
    // The key is filled beforehand with two listed values of the wrong type and with a value and a
    // subkey that the entry does not list. The rewrite has to correct the types as well as the
    // data of the first two.
    OwnedKey key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, UninstallKeyPath, 0, NULL, 0,
                                             KEY_ALL_ACCESS, NULL, key.Receive(), NULL));
    const wchar_t old[] = L"An older title";
    RegSetValueExW(key.Get(), L"DisplayName", 0, REG_EXPAND_SZ, (const BYTE*)old, sizeof old);
    RegSetValueExW(key.Get(), L"EstimatedSize", 0, REG_SZ, (const BYTE*)old, sizeof old);
    const wchar_t comment[] = L"kept by the publisher";
    RegSetValueExW(key.Get(), L"Comments", 0, REG_SZ, (const BYTE*)comment, sizeof comment);
    OwnedKey child;
    RegCreateKeyExW(key.Get(), L"Child", 0, NULL, 0, KEY_ALL_ACCESS, NULL, child.Receive(), NULL);
    child.Reset(NULL);
    key.Reset(NULL);

    // 2047 bytes give 1 KiB and 3000 give 2, so the 2 expected below can only come from the second
    // call.
    EXPECT_NE(0, WriteUninstallEntry(Uninstaller, ProductExe, 2047));
    EXPECT_NE(0, WriteUninstallEntry(Uninstaller, ProductExe, 3000));

    ExpectEntry(ExpectedEntry(2));
    RegistryValue kept = ReadRegistryValue(HKEY_LOCAL_MACHINE, UninstallKeyPath, L"Comments");
    EXPECT_EQ(REG_SZ, kept.type);
    EXPECT_EQ(Text(comment), RegistryText(kept));
    // Eleven listed values and Comments make twelve; Child is a subkey and does not count as a
    // value.
    EXPECT_EQ(12u, RegistryValueCount(HKEY_LOCAL_MACHINE, UninstallKeyPath));
    EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE,
                                  (std::wstring(UninstallKeyPath) + L"\\Child").c_str()));
}

// A value that cannot be written keeps none of the others from being stored, and the
// key they were written through is closed again.
TEST_F(UninstallEntry, AFailedValueKeepsNoneOfTheOthersFromBeingStored)
{
    {
        // The inner block ends the log's life before the registry is read back.
        RegistryCallLog log;
        ASSERT_TRUE(log.Installed());
        RefusedValue = L"DisplayIcon";
        // The result is still 1 although DisplayIcon is refused: a single value that fails does
        // not turn it into 0.
        EXPECT_EQ(1, WriteUninstallEntry(Uninstaller, ProductExe, 4096));
        EXPECT_EQ(1, log.Count("create"));
        EXPECT_EQ(log.Count("create"), log.Count("close"));
    }
    // The full list for 4096 bytes (4 KiB) without the refused value, which leaves ten.
    std::vector<ExpectedValue> expected;
    for (const ExpectedValue& value : ExpectedEntry(4))
        if (Text(value.name) != L"DisplayIcon")
            expected.push_back(value);
    ExpectEntry(expected);
    RegistryValue refused = ReadRegistryValue(HKEY_LOCAL_MACHINE, UninstallKeyPath, L"DisplayIcon");
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, refused.status);
    EXPECT_EQ(10u, RegistryValueCount(HKEY_LOCAL_MACHINE, UninstallKeyPath));
}

// Whether the system refuses a lasting key under `parent` (as under a volatile one).
bool LastingChildRefused(HKEY root, const wchar_t* parent)
{
    // The child is created only to see whether the system takes it. The helper leaves no child
    // behind, so the parent can be deleted with RegDeleteKeyW, which does not remove a key that
    // has subkeys.
    std::wstring path = std::wstring(parent) + L"\\LastingChild";
    OwnedKey child;
    LONG status = RegCreateKeyExW(root, path.c_str(), 0, NULL, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, NULL, child.Receive(), NULL);
    if (status == ERROR_SUCCESS)
    {
        // Closed before the deletion, because a deleted key lingers until its last handle is
        // closed.
        child.Reset(NULL);
        RegDeleteKeyW(root, path.c_str());
    }
    // Any error counts as a refusal, not just the one for a volatile parent; hence the calibration
    // in IsALastingKey.
    return status != ERROR_SUCCESS;
}

// The entry outlasts a restart: the system takes a lasting key under it, which it
// refuses under a volatile one (calibrated first on a volatile key of the test's own).
TEST_F(UninstallEntry, IsALastingKey)
{
    const wchar_t scratch[] = L"Software\\CorvaneTestVolatile";
    OwnedKey key;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_CURRENT_USER, scratch, 0, NULL, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, NULL, key.Receive(), NULL));
    // A volatile key does not depend on an open handle: it stays until its hive is unloaded, so
    // the helper can still open a path through it.
    key.Reset(NULL);
    bool calibrated = LastingChildRefused(HKEY_CURRENT_USER, scratch);
    // Deleted before the decision to skip, so that neither way out leaves the scratch key behind.
    RegDeleteKeyW(HKEY_CURRENT_USER, scratch);
    if (!calibrated)
        GTEST_SKIP()
            << "not meaningful here: this registry takes a lasting key under a volatile one";

    ASSERT_NE(0, WriteUninstallEntry(Uninstaller, ProductExe, 4096));
    EXPECT_FALSE(LastingChildRefused(HKEY_LOCAL_MACHINE, UninstallKeyPath));
}

TEST_F(UninstallEntry, AKeyThatCannotBeCreatedWritesNothing)
{
    // With the creation refused there is no handle, so neither a set nor a close may follow. SetUp
    // has deleted the key, so finding none at the end shows that this call made none.
    RegistryCallLog log;
    ASSERT_TRUE(log.Installed());
    RefuseCreate = ERROR_ACCESS_DENIED;
    EXPECT_EQ(0, WriteUninstallEntry(Uninstaller, ProductExe, 4096));
    EXPECT_EQ(1, log.Count("create"));
    EXPECT_EQ(0, log.Count("set"));
    EXPECT_EQ(0, log.Count("close"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath));
}

// The entry's EstimatedSize: the installed files' bytes summed in 32 bits, which wrap,
// then whole KiB, truncated.
TEST(EstimatedSize, TheStoredValueIsTheWholeKibibytesOfTheWrappedSum)
{
    // This suite has no fixture, so the title is composed here. Each case then overwrites the
    // EstimatedSize of the one before.
    ComposeSetupTitle();
    const struct
    {
        // 64-bit sizes, so that a case can hold a file larger than the 32-bit sum. For {1000, 24}
        // the bytes add up to 1024 and give 1 KiB; truncating each file by itself would give 0.
        std::vector<unsigned long long> files;
        DWORD kib;
    } cases[] = {
        {{}, 0},
        {{1023}, 0},
        {{1000, 24}, 1},
        {{2047}, 1},
        {{1024, 1024}, 2},
        {{0xFFFFFFFFu}, 0x3FFFFFu},
        // 3 GiB + 1.5 GiB + 2053 bytes wraps past 4 GiB to 0.5 GiB + 2053.
        {{3ull << 30, 3ull << 29, 2053}, (1u << 19) + 2u},
        // A file past 4 GiB adds the low 32 bits of its size.
        {{(5ull << 30) + 100}, 1u << 20},
    };
    for (const auto& item : cases)
    {
        DWORD sum = 0;
        // The sum is fed back in for each file and wraps modulo 2^32. 5 GiB + 100 leaves 1 GiB +
        // 100, which is 2^20 whole KiB.
        for (unsigned long long size : item.files)
            sum = AddInstalledBytes(sum, size);
        ASSERT_NE(0, WriteUninstallEntry(Uninstaller, ProductExe, sum));
        RegistryValue stored =
            ReadRegistryValue(HKEY_LOCAL_MACHINE, UninstallKeyPath, L"EstimatedSize");
        EXPECT_EQ((DWORD)REG_DWORD, stored.type) << item.kib;
        EXPECT_EQ(item.kib, RegistryNumber(stored)) << "sum " << sum;
    }
}

// Splits a command line as the system does when it starts the uninstaller.
std::vector<std::wstring> SplitCommandLine(const wchar_t* commandLine)
{
    std::vector<std::wstring> fields;
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(commandLine, &count);
    // CommandLineToArgvW returns the array and its strings in one block to be released with
    // LocalFree. On failure it returns NULL, the loop does not run, and the empty result fails the
    // callers' check for four fields.
    OwnedLocal heldArguments(arguments);
    for (int i = 0; arguments != NULL && i < count; ++i)
        fields.push_back(arguments[i]);
    return fields;
}

TEST(UninstallCommandLine, FourQuotedFieldsWhateverTheBlanks)
{
    // Only the first and third fields vary. The cases put single and double blanks, parentheses
    // and non-ASCII text into them, which the quotes must hold together as one field each.
    const struct
    {
        const wchar_t* title;
        const wchar_t* uninstaller;
    } cases[] = {
        {L"Corvane " CORVANE_VERSION_TAG_W, Uninstaller},
        {L"Corvane  Trial Edition " CORVANE_VERSION_TAG_W,
         L"C:\\Program Files (x86)\\My Maker\\Corvane Ver 1\\Uninst.exe"},
        {L"コルヴァネ " CORVANE_VERSION_TAG_W,
         L"D:\\アプリ フォルダ\\TOLVA\\Corvane" CORVANE_VERSION_TAG_W L"\\Uninst.exe"},
    };
    for (const auto& item : cases)
    {
        // The title is not a parameter of FormatUninstallCommandLine; it is taken from this
        // global.
        wcscpy_s(SetupTitle, SETUP_TITLE_CHARS, item.title);
        wchar_t commandLine[UNINSTALL_COMMAND_CHARS];
        ASSERT_NE(0, FormatUninstallCommandLine(commandLine, item.uninstaller));
        std::wstring expected = std::wstring(L"\"") + item.uninstaller +
                                L"\" \"TOLVA_Corvane" CORVANE_VERSION_TAG_W L"\" \"" + item.title +
                                L"\" \"Corvane" CORVANE_VERSION_TAG_W L"\"";
        EXPECT_EQ(expected, std::wstring(commandLine));
        std::vector<std::wstring> fields = SplitCommandLine(commandLine);
        ASSERT_EQ(4u, fields.size()) << item.title;
        EXPECT_EQ(Text(item.uninstaller), fields[0]);
        EXPECT_EQ(Text(L"TOLVA_Corvane" CORVANE_VERSION_TAG_W), fields[1]);
        EXPECT_EQ(Text(item.title), fields[2]);
        EXPECT_EQ(Text(L"Corvane" CORVANE_VERSION_TAG_W), fields[3]);
    }
}

TEST(UninstallCommandLine, SecondFieldNamesTheUninstallKeyAndIsStoredSo)
{
    std::wstring keyPath = UninstallKeyPath;
    // Takes what follows the last backslash, the key's own name, which the second field must
    // match.
    std::wstring lastComponent = keyPath.substr(keyPath.rfind(L'\\') + 1);
    EXPECT_EQ(Text(L"TOLVA_Corvane" CORVANE_VERSION_TAG_W), lastComponent);

    // A title unlike the composed one shows that DisplayName and the third field both follow
    // SetupTitle, while the second field stays the key's name.
    wcscpy_s(SetupTitle, SETUP_TITLE_CHARS, L"Corvane Trial " CORVANE_VERSION_TAG_W);
    const wchar_t uninstaller[] = L"C:\\Program Files\\Some Where\\Uninst.exe";
    ASSERT_NE(0, WriteUninstallEntry(uninstaller, ProductExe, 0));
    RegistryValue stored =
        ReadRegistryValue(HKEY_LOCAL_MACHINE, UninstallKeyPath, L"UninstallString");
    std::vector<std::wstring> fields = SplitCommandLine(RegistryText(stored).c_str());
    ASSERT_EQ(4u, fields.size());
    EXPECT_EQ(Text(uninstaller), fields[0]);
    EXPECT_EQ(lastComponent, fields[1]);
    EXPECT_EQ(Text(L"Corvane Trial " CORVANE_VERSION_TAG_W), fields[2]);
    RegistryValue name = ReadRegistryValue(HKEY_LOCAL_MACHINE, UninstallKeyPath, L"DisplayName");
    EXPECT_EQ(RegistryText(name), fields[2]);
}

TEST(UninstallCommandLine, TheLongestInputsFit)
{
    // The longest path and title the fixed buffers can hold.
    std::wstring title(SETUP_TITLE_CHARS - 1, L'T');
    wcscpy_s(SetupTitle, SETUP_TITLE_CHARS, title.c_str());
    std::wstring path = L"C:\\" + std::wstring(PATH_CHARS - 4, L'p');
    wchar_t commandLine[UNINSTALL_COMMAND_CHARS];
    ASSERT_NE(0, FormatUninstallCommandLine(commandLine, path.c_str()));
    // Splitting shows that nothing was cut: a shortened line would lose a field or the end of the
    // title.
    std::vector<std::wstring> fields = SplitCommandLine(commandLine);
    ASSERT_EQ(4u, fields.size());
    EXPECT_EQ(path, fields[0]);
    EXPECT_EQ(title, fields[2]);
}
} // namespace
