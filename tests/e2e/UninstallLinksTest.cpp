// A person removes Corvane after putting links of their own where the setup's shortcuts
// and settings key were: the Start-menu shortcut a second name of a file elsewhere, the
// desktop shortcut a symbolic link to one, the settings key a registry link to a key of
// theirs. The uninstaller deletes nothing through them, says what it left, keeps the
// entry and ends with 4; once the links are gone, a second run removes everything.
#include <shlobj.h>

#include "e2e/Inputs.h"
#include "e2e/Outcome.h"
#include "e2e/Scenario.h"
#include "e2e/SuiteRun.h"
#include "e2e/Uninstall.h"
#include "harness/Links.h"

namespace e2e
{
namespace
{

const wchar_t Elsewhere[] = L"C:\\elsewhere";
const wchar_t OtherKey[] = L"Software\\Elsewhere";

struct LinksRun
{
    ::testing::AssertionResult walk = ::testing::AssertionSuccess();
    MachineState before, afterSecond;
    Removal first, second;
    std::string hardBytes, symbolicBytes, hardAfter, symbolicAfter;
    RegistryValues otherBefore, otherAfter;
    bool programsThere = false, desktopThere = false, keyIsLink = false;
    std::vector<std::wstring> installFolderAfter;
    bool entryAfter = false;
    ::testing::AssertionResult restart = ::testing::AssertionSuccess();

    void Take();
};

std::wstring HardTarget()
{
    return std::wstring(Elsewhere) + L"\\programs.lnk";
}

std::wstring SymbolicTarget()
{
    return std::wstring(Elsewhere) + L"\\desktop.lnk";
}

::testing::AssertionResult PutLinks(LinksRun& run)
{
    CreateDirectoryW(Elsewhere, NULL);
    // The files the links lead to hold the setup's own shortcuts: read by path, they
    // point at the installed Corvane.exe.
    if (!MoveFileW(ShortcutPath(CSIDL_PROGRAMS).c_str(), HardTarget().c_str()) ||
        !CreateHardLinkW(ShortcutPath(CSIDL_PROGRAMS).c_str(), HardTarget().c_str(), NULL))
        return ::testing::AssertionFailure() << "no hard link";
    if (!MoveFileW(ShortcutPath(CSIDL_DESKTOP).c_str(), SymbolicTarget().c_str()) ||
        !links::CreateUnixSymlink(SymbolicTarget(), ShortcutPath(CSIDL_DESKTOP)))
        return ::testing::AssertionFailure() << "no symbolic link";
    RegistryValues installed;
    if (!ReadKey(HKEY_CURRENT_USER, SettingsKeyPath(), installed) ||
        RegDeleteKeyW(HKEY_CURRENT_USER, SettingsKeyPath()) != ERROR_SUCCESS ||
        !links::CreateUserRegistryLink(SettingsKeyPath(), OtherKey) ||
        !WriteString(HKEY_CURRENT_USER, OtherKey, L"Install", L"the user's"))
        return ::testing::AssertionFailure() << "no registry link";
    driver::ReadWholeFile(HardTarget(), run.hardBytes);
    driver::ReadWholeFile(SymbolicTarget(), run.symbolicBytes);
    ReadKey(HKEY_CURRENT_USER, OtherKey, run.otherBefore);
    return ::testing::AssertionSuccess();
}

void LinksRun::Take()
{
    before = TakeSnapshot();
    walk = InstallProduct();
    if (walk)
        walk = PutLinks(*this);
    if (!walk)
        return;
    // Started directly, as start /wait does.
    RemoveWithYes(first, RegisteredUninstallCommand());
    programsThere = driver::FileExists(ShortcutPath(CSIDL_PROGRAMS));
    desktopThere = driver::FileExists(ShortcutPath(CSIDL_DESKTOP));
    keyIsLink = links::IsUserRegistryLink(SettingsKeyPath());
    driver::ReadWholeFile(HardTarget(), hardAfter);
    driver::ReadWholeFile(SymbolicTarget(), symbolicAfter);
    ReadKey(HKEY_CURRENT_USER, OtherKey, otherAfter);
    installFolderAfter = driver::ListFolder(InstallFolder());
    entryAfter = KeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath());

    // The user takes the links away and tries again.
    DeleteFileW(ShortcutPath(CSIDL_PROGRAMS).c_str());
    links::RemoveUnixSymlink(ShortcutPath(CSIDL_DESKTOP));
    links::DeleteUserRegistryLink(SettingsKeyPath());
    RemoveWithYes(second, RegisteredUninstallCommand());
    restart = Restart();
    afterSecond = TakeSnapshot();
    walk = first.walk;
}

using UninstallLinks = SuiteRun<LinksRun>;

TEST_F(UninstallLinks, TheBoxListsWhatWasLeftAndEveryProcessEndsWithFour)
{
    EXPECT_TRUE(BoxReads(run->first.result,
                         std::wstring(UninstallerTexts().incomplete) + L"\n" +
                             ShortcutPath(CSIDL_PROGRAMS) + L"\n" + ShortcutPath(CSIDL_DESKTOP) +
                             L"\nHKEY_CURRENT_USER\\" + SettingsKeyPath(),
                         "warning"));
    EXPECT_EQ(4, run->first.copyExit);
    EXPECT_TRUE(run->first.startedEndedFirst);
    EXPECT_EQ(4, run->first.installedExit);
    EXPECT_EQ(4, run->first.startedExit);
}

TEST_F(UninstallLinks, NothingIsDeletedThroughTheLinks)
{
    EXPECT_TRUE(run->programsThere);
    EXPECT_TRUE(run->desktopThere);
    EXPECT_TRUE(run->keyIsLink);
    EXPECT_FALSE(run->hardBytes.empty());
    EXPECT_EQ(run->hardBytes, run->hardAfter);
    EXPECT_FALSE(run->symbolicBytes.empty());
    EXPECT_EQ(run->symbolicBytes, run->symbolicAfter);
    EXPECT_EQ(1u, run->otherAfter.count(L"Install"));
    EXPECT_EQ(run->otherBefore.size(), run->otherAfter.size());
}

TEST_F(UninstallLinks, TheEntryAndWhatItStartsStayForAnotherTry)
{
    EXPECT_TRUE(run->entryAfter);
    EXPECT_EQ(std::vector<std::wstring>{L"Uninst.exe"}, run->installFolderAfter);
}

TEST_F(UninstallLinks, OnceTheLinksAreGoneASecondRunRemovesEverything)
{
    ASSERT_TRUE(run->second.walk);
    EXPECT_TRUE(BoxReads(run->second.result, UninstallerTexts().done, "information"));
    EXPECT_EQ(0, run->second.installedExit);
    EXPECT_EQ(0, run->second.copyExit);
    ASSERT_TRUE(run->restart);
    EXPECT_EQ("", Differences(run->before, run->afterSecond));
}

// The install folder a link to another program's folder, as an administrator or another
// program may have made it after the installation: the uninstaller deletes nothing in
// it or through it, lists it, keeps the entry and ends with 4; with the folder back in
// its place a second run removes everything.
TEST(UninstallLinkedFolder, NothingIsDeletedThroughALinkedInstallFolder)
{
    const MachineState before = TakeSnapshot();
    ASSERT_TRUE(InstallProduct());
    const std::wstring other = MakerFolder() + L"\\OtherTool";
    const std::vector<std::wstring> installed = driver::ListFolder(InstallFolder());
    ASSERT_EQ(7u, installed.size());
    ASSERT_TRUE(MoveFileW(InstallFolder().c_str(), other.c_str()));
    ASSERT_TRUE(links::CreateUnixSymlink(other, InstallFolder()));

    Removal first;
    RemoveWithYes(first, RegisteredUninstallCommand());
    ASSERT_TRUE(first.walk);
    EXPECT_TRUE(BoxReads(first.result,
                         std::wstring(UninstallerTexts().incomplete) + L"\n" + InstallFolder(),
                         "warning"));
    EXPECT_EQ(4, first.copyExit);
    EXPECT_EQ(4, first.installedExit);
    EXPECT_EQ(installed, driver::ListFolder(other)) << "deleted through the link";
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath()));

    ASSERT_TRUE(links::RemoveUnixSymlink(InstallFolder()));
    ASSERT_TRUE(MoveFileW(other.c_str(), InstallFolder().c_str()));
    Removal second;
    RemoveWithYes(second, RegisteredUninstallCommand());
    ASSERT_TRUE(second.walk);
    EXPECT_TRUE(BoxReads(second.result, UninstallerTexts().done, "information"));
    EXPECT_EQ(0, second.copyExit);
    ASSERT_TRUE(Restart());
    EXPECT_EQ("", Differences(before, TakeSnapshot()));
}

} // namespace
} // namespace e2e
