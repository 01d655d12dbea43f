// A person removes Corvane, installs it again without restarting, and restarts: the new
// installation must be whole afterwards, also when another program had Corvane.exe open
// during the removal, so that it had to wait for the restart. Other programs' pending
// renames and deletes survive the setup byte for byte.
#include <shlobj.h>

#include "common/Owned.h"
#include "e2e/Inputs.h"
#include "e2e/Outcome.h"
#include "e2e/Scenario.h"
#include "e2e/Uninstall.h"
#include "harness/PendingValues.h"

namespace e2e
{
namespace
{

using pending::ValueNames;

typedef std::vector<std::pair<std::wstring, std::wstring>> Pairs;

Pairs PairsOf(const wchar_t* name)
{
    pending::RawValue value = pending::Read(name);
    std::vector<std::wstring> strings;
    if (value.status == ERROR_SUCCESS && value.type == REG_MULTI_SZ)
        strings = pending::Strings(value.bytes);
    Pairs pairs;
    for (size_t i = 0; i + 1 < strings.size(); i += 2)
        pairs.push_back(std::make_pair(strings[i], strings[i + 1]));
    return pairs;
}

std::vector<BYTE> BytesOf(const Pairs& pairs)
{
    std::vector<std::wstring> strings;
    for (const auto& pair : pairs)
    {
        strings.push_back(pair.first);
        strings.push_back(pair.second);
    }
    return strings.empty() ? std::vector<BYTE>() : pending::Bytes(strings);
}

std::vector<BYTE> BytesNow(const wchar_t* name)
{
    return pending::Read(name).bytes;
}

// A source in or below the maker's folder, as the uninstaller spells its paths.
bool BelowMakerFolder(const std::wstring& source)
{
    std::wstring folder = L"\\??\\" + MakerFolder();
    return source.size() >= folder.size() &&
           _wcsnicmp(source.c_str(), folder.c_str(), folder.size()) == 0 &&
           (source.size() == folder.size() || source[folder.size()] == L'\\');
}

std::vector<std::wstring> PendingBelowMakerFolder()
{
    std::vector<std::wstring> found;
    for (const wchar_t* name : ValueNames)
        for (const auto& pair : PairsOf(name))
            if (BelowMakerFolder(pair.first))
                found.push_back(pair.first);
    return found;
}

::testing::AssertionResult RemoveWithYesAndOk(Removal& removal)
{
    RemoveWithYes(removal, RegisteredUninstallCommand());
    if (!removal.walk)
        return removal.walk;
    if (removal.copyExit != 0)
        return ::testing::AssertionFailure() << "the removal ended with " << removal.copyExit;
    return ::testing::AssertionSuccess();
}

void ExpectWholeInstallation()
{
    EXPECT_TRUE(InstalledFilesMatchInputs(ExpectedLanguage()));
    EXPECT_TRUE(ShortcutPointsAtProduct(CSIDL_PROGRAMS));
    EXPECT_TRUE(ShortcutPointsAtProduct(CSIDL_DESKTOP));
    EXPECT_TRUE(UninstallEntryMatches(ExpectedLanguage(), true));
}

std::string Listed(const std::vector<std::wstring>& paths)
{
    std::string text;
    for (const std::wstring& path : paths)
        text += "\n  " + driver::Narrow(path);
    return text;
}

TEST(UninstallReinstall, AReinstallBeforeTheRestartIsWholeAfterIt)
{
    ASSERT_TRUE(MakeUserShellFolders());
    ASSERT_TRUE(InstallProduct());
    Removal removal;
    ASSERT_TRUE(RemoveWithYesAndOk(removal));
    EXPECT_TRUE(BoxReads(removal.result, UninstallerTexts().done, "information"));
    // Everything went at once: nothing of the product waits for the restart.
    std::vector<std::wstring> left = PendingBelowMakerFolder();
    EXPECT_TRUE(left.empty()) << "still pending:" << Listed(left);

    ASSERT_TRUE(InstallProduct());
    ASSERT_TRUE(Restart());
    ExpectWholeInstallation();
}

// Other programs' entries, with files of their own for the restart to act on.
struct ForeignEntries
{
    std::wstring folder = L"C:\\foreign";
    Pairs pairs;
    bool Make()
    {
        CreateDirectoryW(folder.c_str(), NULL);
        if (!driver::WriteWholeFile(folder + L"\\old.tmp", "old") ||
            !driver::WriteWholeFile(folder + L"\\new.dll", "new"))
            return false;
        std::wstring sibling = MakerFolder() + L"2\\tool.exe"; // TOLVA2, not below TOLVA
        pairs = {{L"\\??\\" + folder + L"\\old.tmp", L""},
                 {L"\\??\\" + folder + L"\\new.dll", L"!\\??\\" + folder + L"\\lib.dll"},
                 {L"\\??\\" + sibling, L""}};
        return true;
    }
};

TEST(UninstallReinstall, AProductFileHeldDuringTheRemovalIsThereAfterReinstallAndRestart)
{
    ASSERT_TRUE(MakeUserShellFolders());
    ASSERT_TRUE(InstallProduct());
    // Another program reads Corvane.exe during the removal, sharing reads only.
    const std::wstring product = InstallFolder() + L"\\Corvane.exe";
    OwnedHandle reader(CreateFileW(product.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL));
    ASSERT_NE(INVALID_HANDLE_VALUE, reader.Get());
    Removal removal;
    ::testing::AssertionResult removed = RemoveWithYesAndOk(removal);
    reader.Reset(NULL);
    ASSERT_TRUE(removed);
    EXPECT_TRUE(BoxReads(removal.result, std::wstring(UninstallerTexts().pending) + L"\n" + product,
                         "warning"));
    // What really waits: the held file and its folders, not the uninstaller it deleted.
    std::vector<std::wstring> waiting = PendingBelowMakerFolder();
    const std::vector<std::wstring> expected = {L"\\??\\" + product, L"\\??\\" + InstallFolder(),
                                                L"\\??\\" + MakerFolder()};
    EXPECT_EQ(expected.size(), waiting.size()) << "pending:" << Listed(waiting);
    for (size_t i = 0; i < expected.size() && i < waiting.size(); ++i)
        EXPECT_TRUE(SamePathText(expected[i], waiting[i])) << driver::Narrow(waiting[i]);

    // Entries of other programs before and after the product's, in both values.
    ForeignEntries foreign;
    ASSERT_TRUE(foreign.Make());
    Pairs first = PairsOf(ValueNames[0]);
    Pairs kept;
    for (const auto& pair : first)
        if (!BelowMakerFolder(pair.first))
            kept.push_back(pair);
    first.insert(first.begin(), foreign.pairs[0]);
    kept.insert(kept.begin(), foreign.pairs[0]);
    first.push_back(foreign.pairs[1]);
    kept.push_back(foreign.pairs[1]);
    ASSERT_TRUE(pending::Write(ValueNames[0], REG_MULTI_SZ, BytesOf(first)));
    const Pairs second = {foreign.pairs[2], {L"\\??\\" + InstallFolder() + L"\\Uninst.exe", L""}};
    ASSERT_TRUE(pending::Write(ValueNames[1], REG_MULTI_SZ, BytesOf(second)));

    ASSERT_TRUE(InstallProduct());
    EXPECT_TRUE(BytesOf(kept) == BytesNow(ValueNames[0]))
        << "the other entries changed:" << driver::Narrow(ValueNames[0]);
    EXPECT_TRUE(BytesOf({foreign.pairs[2]}) == BytesNow(ValueNames[1]))
        << "the other entries changed:" << driver::Narrow(ValueNames[1]);

    ASSERT_TRUE(Restart());
    ExpectWholeInstallation();
    // The other program's entries were carried out.
    EXPECT_FALSE(driver::FileExists(foreign.folder + L"\\old.tmp"));
    EXPECT_FALSE(driver::FileExists(foreign.folder + L"\\new.dll"));
    EXPECT_TRUE(driver::FileExists(foreign.folder + L"\\lib.dll"));
}

} // namespace
} // namespace e2e
