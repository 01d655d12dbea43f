// A person removes Corvane after making things of their own beside it, while a
// payload file is held open, or where no copy can be made in TEMP.
#include <shlobj.h>

#include "common/Owned.h"
#include "e2e/Inputs.h"
#include "e2e/Outcome.h"
#include "e2e/Scenario.h"
#include "e2e/SuiteRun.h"
#include "e2e/Uninstall.h"
#include "harness/Links.h"
#include "corvane_identity.h"

namespace e2e
{
namespace
{

bool WriteNumber(HKEY root, const std::wstring& path, const wchar_t* name, DWORD number,
                 REGSAM view = 0)
{
    OwnedKey key;
    if (RegCreateKeyExW(root, path.c_str(), 0, NULL, 0, KEY_SET_VALUE | view, NULL, key.Receive(),
                        NULL) != ERROR_SUCCESS)
        return false;
    return RegSetValueExW(key.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                          sizeof(number)) == ERROR_SUCCESS;
}

// ---- What the user made stays ----

const wchar_t ElsewhereTarget[] = L"C:\\windows\\notepad.exe";

struct KeepsRun
{
    ::testing::AssertionResult walk = ::testing::AssertionSuccess();
    Removal removal;

    void Take();
};

void KeepsRun::Take()
{
    walk = InstallProduct();
    if (!walk)
        return;
    // A note in the product's folder, the desktop shortcut pointed elsewhere, a value
    // of the user's in the settings key, and a key of the same name in the other view.
    bool planted = driver::WriteWholeFile(InstallFolder() + L"\\notes.txt", "mine") &&
                   links::WriteShortcut(ShortcutPath(CSIDL_DESKTOP), ElsewhereTarget) &&
                   WriteNumber(HKEY_CURRENT_USER, SettingsKeyPath(), L"Theme", 2) &&
                   (!RunsOn64BitWindows() || WriteNumber(HKEY_LOCAL_MACHINE, UninstallKeyPath(),
                                                         L"Other", 1, KEY_WOW64_64KEY));
    if (!planted)
    {
        walk = ::testing::AssertionFailure() << "the user's things cannot be made";
        return;
    }
    RemoveWithYes(removal, RegisteredUninstallCommand());
    walk = removal.walk;
}

using UninstallKeeps = SuiteRun<KeepsRun>;

TEST_F(UninstallKeeps, TheRemovalIsReportedComplete)
{
    EXPECT_TRUE(BoxReads(run->removal.result, UninstallerTexts().done, "information"));
    EXPECT_EQ(0, run->removal.installedExit);
    EXPECT_EQ(0, run->removal.copyExit);
    // What the user keeps on purpose is no leftover: started directly, as start /wait
    // does, the uninstaller ends with 0 once the removal is over.
    EXPECT_TRUE(run->removal.startedEndedFirst);
    EXPECT_EQ(0, run->removal.startedExit);
}

TEST_F(UninstallKeeps, TheUsersFileKeepsItsFolders)
{
    EXPECT_EQ(std::vector<std::wstring>{L"notes.txt"}, driver::ListFolder(InstallFolder()));
    EXPECT_EQ(std::vector<std::wstring>{L"Corvane" CORVANE_VERSION_TAG_W},
              driver::ListFolder(MakerFolder()));
}

TEST_F(UninstallKeeps, AShortcutOfTheSameNamePointingElsewhereStays)
{
    EXPECT_TRUE(SamePathText(ElsewhereTarget, ShortcutTarget(ShortcutPath(CSIDL_DESKTOP))));
    EXPECT_FALSE(driver::FileExists(ShortcutPath(CSIDL_PROGRAMS)));
}

TEST_F(UninstallKeeps, TheSettingsKeyKeepsTheUsersValueOnly)
{
    RegistryValues values;
    ASSERT_TRUE(ReadKey(HKEY_CURRENT_USER, SettingsKeyPath(), values));
    ASSERT_EQ(1u, values.size());
    EXPECT_EQ(1u, values.count(L"Theme"));
}

TEST_F(UninstallKeeps, TheEntryGoesFromItsOwnRegistryViewOnly)
{
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath()));
    if (RunsOn64BitWindows())
    {
        RegistryValues values;
        EXPECT_TRUE(ReadKey(HKEY_LOCAL_MACHINE, UninstallKeyPath(), values, KEY_WOW64_64KEY));
        EXPECT_EQ(1u, values.count(L"Other"));
    }
}

// ---- A payload file held open waits for the restart ----

std::wstring HeldFile()
{
    return InstallFolder() + L"\\Readme.rtf";
}

struct PendingRun
{
    ::testing::AssertionResult walk = ::testing::AssertionSuccess();
    MachineState before, afterRestart;
    Removal removal;
    std::vector<std::wstring> installFolderAfter, pending;
    ::testing::AssertionResult restart = ::testing::AssertionSuccess();

    void Take();
};

void PendingRun::Take()
{
    before = TakeSnapshot();
    walk = InstallProduct();
    if (!walk)
        return;
    // Open as a viewer holds it: reading, and no one may delete it meanwhile.
    OwnedHandle held(CreateFileW(HeldFile().c_str(), GENERIC_READ, FILE_SHARE_READ, NULL,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL));
    if (!held.IsHeld())
    {
        walk = ::testing::AssertionFailure() << "cannot hold the readme open";
        return;
    }
    RemoveWithYes(removal, RegisteredUninstallCommand());
    installFolderAfter = driver::ListFolder(InstallFolder());
    pending = PendingRemovals();
    held.Reset(NULL);
    restart = Restart();
    afterRestart = TakeSnapshot();
    walk = removal.walk;
}

using UninstallPending = SuiteRun<PendingRun>;

TEST_F(UninstallPending, TheBoxListsTheWaitingFile)
{
    EXPECT_TRUE(BoxReads(run->removal.result,
                         std::wstring(UninstallerTexts().pending) + L"\n" + HeldFile(), "warning"));
    EXPECT_EQ(0, run->removal.copyExit);
}

TEST_F(UninstallPending, EverythingElseIsGoneAtOnce)
{
    EXPECT_EQ(std::vector<std::wstring>{L"Readme.rtf"}, run->installFolderAfter);
    EXPECT_TRUE(NothingRegistered());
}

TEST_F(UninstallPending, TheFileIsScheduledBeforeItsFolders)
{
    std::vector<std::wstring> order = {HeldFile(), InstallFolder(), MakerFolder()};
    int last = -1;
    for (const std::wstring& path : order)
    {
        int index = -1;
        for (size_t i = 0; i < run->pending.size(); ++i)
            if (SamePathText(path, run->pending[i]))
                index = static_cast<int>(i);
        EXPECT_GT(index, last) << driver::Narrow(path) << " is not scheduled after the one before";
        last = index;
    }
}

TEST_F(UninstallPending, AtTheRestartTheMachineIsAsBefore)
{
    ASSERT_TRUE(run->restart);
    EXPECT_EQ("", Differences(run->before, run->afterRestart));
}

// ---- No copy can be made: the installed uninstaller removes, its own file waits ----

class UninstallWithoutTemp : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(InstallProduct());
    }
};

// No temporary place for a copy: the Windows folder's Temp, where the elevated
// uninstaller makes it, is moved aside, and TEMP names nothing; restored on the way out.
struct UnusableTemp
{
    std::wstring tmp = driver::Environment(L"TMP"), temp = driver::Environment(L"TEMP");
    std::wstring place = ProgramTempPath().substr(0, ProgramTempPath().size() - 1);
    bool moved = false;
    UnusableTemp()
    {
        SetEnvironmentVariableW(L"TMP", L"C:\\no such folder");
        SetEnvironmentVariableW(L"TEMP", L"C:\\no such folder");
        moved = MoveFileW(place.c_str(), (place + L".aside").c_str()) != 0;
        EXPECT_TRUE(moved) << "the Windows folder's Temp could not be moved aside";
    }
    ~UnusableTemp()
    {
        if (moved)
            MoveFileW((place + L".aside").c_str(), place.c_str());
        SetEnvironmentVariableW(L"TMP", tmp.empty() ? NULL : tmp.c_str());
        SetEnvironmentVariableW(L"TEMP", temp.empty() ? NULL : temp.c_str());
    }
};

TEST_F(UninstallWithoutTemp, TheUninstallerRemovesInPlaceAndItsOwnFileWaits)
{
    Removal removal;
    {
        UnusableTemp temp;
        ASSERT_TRUE(temp.moved) << "the Windows folder's Temp cannot be made unusable";
        // Removing in place, the process started here shows the closing box itself.
        RemoveWithYes(removal, RegisteredUninstallCommand(), false);
    }
    ASSERT_TRUE(removal.walk);
    std::wstring self = InstallFolder() + L"\\Uninst.exe";
    EXPECT_TRUE(BoxReads(removal.result, std::wstring(UninstallerTexts().pending) + L"\n" + self,
                         "warning"));
    EXPECT_EQ(0, removal.copyExit);
    EXPECT_EQ(std::vector<std::wstring>{L"Uninst.exe"}, driver::ListFolder(InstallFolder()));
    EXPECT_TRUE(NothingRegistered());
    std::vector<std::wstring> pending = PendingRemovals();
    ASSERT_FALSE(pending.empty());
    EXPECT_TRUE(SamePathText(self, pending[0]));
    ASSERT_TRUE(Restart());
    EXPECT_TRUE(NothingInstalled());
}

} // namespace
} // namespace e2e
