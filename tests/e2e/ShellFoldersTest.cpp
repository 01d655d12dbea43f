// The user's shell-folder values (HKCU ... Explorer\User Shell Folders), which the user
// may set to anything, decide where the elevated setup and uninstaller put and take the
// shortcuts. Spelled another way for the same folder, they change nothing; naming a
// folder where the user may not write or delete, they get nothing written or deleted;
// naming a pipe of the user's, they get no connection from the elevated programs.
#include <shlobj.h>

#include "common/Owned.h"
#include "e2e/Inputs.h"
#include "e2e/Machine.h"
#include "e2e/Scenario.h"
#include "e2e/Texts.h"
#include "e2e/Uninstall.h"
#include "harness/Links.h"
#include "harness/PipeWatch.h"

#include <sddl.h>

namespace e2e
{
namespace
{

const wchar_t UserShellFolders[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

std::wstring ValueName(int csidl)
{
    return csidl == CSIDL_DESKTOP ? L"Desktop" : L"Programs";
}

// Sets the user's value for the folder, as the user may, and puts it back when done.
class ShellFolderValue
{
  public:
    explicit ShellFolderValue(int csidl) : name(ValueName(csidl))
    {
        RegistryValues values;
        if (ReadKey(HKEY_CURRENT_USER, UserShellFolders, values) && values.count(name) != 0)
        {
            had = true;
            before = values[name];
        }
    }
    ~ShellFolderValue()
    {
        OwnedKey key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, UserShellFolders, 0, KEY_SET_VALUE, key.Receive()) !=
            ERROR_SUCCESS)
            return;
        if (had)
            RegSetValueExW(key.Get(), name.c_str(), 0, before.type, before.data.data(),
                           static_cast<DWORD>(before.data.size()));
        else
            RegDeleteValueW(key.Get(), name.c_str());
    }
    bool Set(const std::wstring& path)
    {
        OwnedKey key;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, UserShellFolders, 0, NULL, 0, KEY_SET_VALUE, NULL,
                            key.Receive(), NULL) != ERROR_SUCCESS)
            return false;
        return RegSetValueExW(key.Get(), name.c_str(), 0, REG_EXPAND_SZ,
                              reinterpret_cast<const BYTE*>(path.c_str()),
                              static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t))) ==
               ERROR_SUCCESS;
    }

  private:
    std::wstring name;
    bool had = false;
    RegistryValue before;
};

std::wstring LinkName()
{
    return std::wstring(expected::SetupTitle()) + L".lnk";
}

std::wstring ProductExe()
{
    return InstallFolder() + L"\\Corvane.exe";
}

std::wstring WithTrailingBackslash(const std::wstring& folder)
{
    return folder + L"\\";
}

std::wstring AsShortName(const std::wstring& folder)
{
    wchar_t shortName[MAX_PATH];
    DWORD length = GetShortPathNameW(folder.c_str(), shortName, MAX_PATH);
    return length != 0 && length < MAX_PATH ? shortName : L"";
}

std::wstring WithDotSegment(const std::wstring& folder)
{
    size_t last = folder.find_last_of(L'\\');
    return folder.substr(0, last) + L"\\." + folder.substr(last);
}

// The same two folders, each value spelled another way: the installation completes
// with both shortcuts in them, and the removal takes both away.
TEST(ShellFolderSpellings, TheSameFolderSpelledAnotherWayGetsAndLosesTheShortcuts)
{
    ASSERT_TRUE(MakeUserShellFolders());
    const std::wstring desktop = ShellFolder(CSIDL_DESKTOP);
    const std::wstring programs = ShellFolder(CSIDL_PROGRAMS);
    ASSERT_FALSE(desktop.empty());
    ASSERT_FALSE(programs.empty());
    struct Spelling
    {
        const char* name;
        std::wstring (*spell)(const std::wstring&);
    };
    const Spelling spellings[] = {
        {"trailing backslash", WithTrailingBackslash},
        {"short name", AsShortName},
        {"\".\" segment", WithDotSegment},
    };
    for (const Spelling& spelling : spellings)
    {
        SCOPED_TRACE(spelling.name);
        const std::wstring desktopValue = spelling.spell(desktop);
        const std::wstring programsValue = spelling.spell(programs);
        ASSERT_FALSE(desktopValue.empty());
        ASSERT_FALSE(programsValue.empty());
        // A short name that is the long one (case aside) would not be another spelling.
        ASSERT_TRUE(_wcsicmp(desktopValue.c_str(), desktop.c_str()) != 0 ||
                    _wcsicmp(programsValue.c_str(), programs.c_str()) != 0)
            << "no other spelling here";
        {
            ShellFolderValue desktopSetting(CSIDL_DESKTOP), programsSetting(CSIDL_PROGRAMS);
            ASSERT_TRUE(desktopSetting.Set(desktopValue));
            ASSERT_TRUE(programsSetting.Set(programsValue));

            // Each spelling on its own: one that fails does not hide the next.
            ::testing::AssertionResult installed = InstallProduct();
            EXPECT_TRUE(installed);
            if (!installed)
                continue;
            EXPECT_TRUE(SamePathText(ShortcutTarget(desktop + L"\\" + LinkName()), ProductExe()));
            EXPECT_TRUE(SamePathText(ShortcutTarget(programs + L"\\" + LinkName()), ProductExe()));

            Removal removal;
            RemoveWithYes(removal, RegisteredUninstallCommand());
            EXPECT_TRUE(removal.walk);
            EXPECT_TRUE(BoxReads(removal.result, UninstallerTexts().done, "information"));
            EXPECT_EQ(0, removal.installedExit);
        }
        EXPECT_FALSE(driver::FileExists(desktop + L"\\" + LinkName()));
        EXPECT_FALSE(driver::FileExists(programs + L"\\" + LinkName()));
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath()));
        EXPECT_FALSE(driver::FileExists(InstallFolder()));
    }
}

// The token of the user who started this elevated process (the linked token); NULL
// where the system gives none.
HANDLE LinkedUserToken()
{
    OwnedHandle own;
    HANDLE linked = NULL;
    DWORD size = 0;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, own.Receive()) ||
        !GetTokenInformation(own.Get(), TokenLinkedToken, &linked, sizeof(linked), &size))
        return NULL;
    return linked;
}

// Whether the user's own token is granted `access` on `path` by its descriptor as the
// system reads it.
bool UserGranted(HANDLE user, const std::wstring& path, DWORD access)
{
    BYTE descriptor[4096];
    DWORD size = 0;
    if (!GetFileSecurityW(path.c_str(),
                          OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                              DACL_SECURITY_INFORMATION,
                          descriptor, sizeof(descriptor), &size))
        return true;
    GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                               FILE_ALL_ACCESS};
    BYTE privileges[256];
    DWORD privilegesSize = sizeof(privileges);
    DWORD granted = 0;
    BOOL allowed = FALSE;
    return !AccessCheck(descriptor, user, access, &mapping,
                        reinterpret_cast<PRIVILEGE_SET*>(privileges), &privilegesSize, &granted,
                        &allowed) ||
           allowed;
}

// Leaves the user read and execute only, as a folder of the system does (Wine keeps
// it as the file's mode).
bool MakeReadOnlyForUser(const std::wstring& path)
{
    OwnedLocal descriptor;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
            L"D:P(A;OICI;FA;;;SY)(A;OICI;FRFX;;;WD)", SDDL_REVISION_1, descriptor.Receive(), NULL))
        return false;
    return SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.Get()) != 0;
}

class ShellFolderDenied : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(MakeUserShellFolders());
        heldUser.Reset(LinkedUserToken());
        user = heldUser.Get();
    }
    OwnedHandle heldUser;
    HANDLE user = NULL;
};

// The desktop value names a folder the user may not add to: the setup fails as for a
// shortcut it could not write, and writes nothing there.
TEST_F(ShellFolderDenied, NothingIsWrittenWhereTheUserMayNotAddAFile)
{
    const wchar_t Closed[] = L"C:\\closed to adding";
    ASSERT_TRUE(CreateDirectoryW(Closed, NULL));
    ASSERT_TRUE(MakeReadOnlyForUser(Closed));
    if (user == NULL || UserGranted(user, Closed, FILE_ADD_FILE))
        GTEST_SKIP() << "not meaningful here: the user's own token is not refused adding a file";
    ShellFolderValue desktopSetting(CSIDL_DESKTOP);
    ASSERT_TRUE(desktopSetting.Set(Closed));

    ASSERT_TRUE(InstallThrough(Failed));

    EXPECT_TRUE(driver::ListFolder(Closed).empty());
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath()));
}

// After an installation the desktop value names a folder that holds a shortcut of the
// setup's which the user may not delete: it stays, listed, and the removal ends with 4.
TEST_F(ShellFolderDenied, NothingIsDeletedWhereTheUserMayNotDelete)
{
    const wchar_t Closed[] = L"C:\\closed to deleting";
    ASSERT_TRUE(CreateDirectoryW(Closed, NULL));
    ASSERT_TRUE(InstallProduct());
    const std::wstring placed = std::wstring(Closed) + L"\\" + LinkName();
    ASSERT_TRUE(CopyFileW(ShortcutPath(CSIDL_DESKTOP).c_str(), placed.c_str(), TRUE));
    // Both another's, the folder closed to the user: the user may neither delete the
    // file nor entries of the folder. The file stays writable, not read-only, so that
    // nothing but the user's rights stands in the way of deleting it.
    ASSERT_TRUE(MakeReadOnlyForUser(Closed));
    links::GiveToNobody(placed);
    links::GiveToNobody(Closed);
    if (user == NULL || UserGranted(user, placed, DELETE) ||
        UserGranted(user, Closed, FILE_DELETE_CHILD))
        GTEST_SKIP() << "not meaningful here: the user's own token is not refused deleting";
    ShellFolderValue desktopSetting(CSIDL_DESKTOP);
    ASSERT_TRUE(desktopSetting.Set(Closed));

    Removal removal;
    RemoveWithYes(removal, RegisteredUninstallCommand());
    ASSERT_TRUE(removal.walk);
    EXPECT_TRUE(BoxReads(removal.result,
                         std::wstring(UninstallerTexts().incomplete) + L"\n" + placed, "warning"));
    EXPECT_EQ(4, removal.installedExit);
    EXPECT_TRUE(driver::FileExists(placed));
}

// A shell-folder value that names a pipe of the user's (`\\.\pipe\<name>`, or the
// pipes' root, where the shortcut's own name would be the pipe's): opening it would
// connect the elevated program to the user's pipe server, which could then act as it.
// Neither the setup nor the uninstaller opens it. Where the shell gives no such folder
// (Wine's SHGetFolderPathW answers "not found" for it), the programs never get the path:
// the test calibrates and skips; tests/install/ShortcutTest.cpp shows the opening itself.
class ShellFolderPipe : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(MakeUserShellFolders());
        if (!pipewatch::ConnectionsShow())
            GTEST_SKIP() << "not meaningful here: a client's connection does not show";
        {
            ShellFolderValue desktopSetting(CSIDL_DESKTOP);
            ASSERT_TRUE(desktopSetting.Set(L"\\\\.\\pipe\\cvn-desktop"));
            wchar_t given[MAX_PATH] = L"";
            if (SHGetFolderPathW(NULL, CSIDL_DESKTOP, NULL, SHGFP_TYPE_CURRENT, given) != S_OK)
                GTEST_SKIP() << "not meaningful here: the shell gives no pipe as a folder";
        }
        ASSERT_TRUE(desktopPipe.Listen(L"cvn-desktop"));
        ASSERT_TRUE(programsPipe.Listen(LinkName()));
    }
    pipewatch::PipeWatch desktopPipe, programsPipe;
};

TEST_F(ShellFolderPipe, TheSetupConnectsToNoPipe)
{
    ShellFolderValue desktopSetting(CSIDL_DESKTOP), programsSetting(CSIDL_PROGRAMS);
    ASSERT_TRUE(desktopSetting.Set(desktopPipe.Path()));
    ASSERT_TRUE(programsSetting.Set(L"\\\\.\\pipe"));

    ASSERT_TRUE(InstallThrough(Failed));

    EXPECT_FALSE(desktopPipe.Connected()) << "the setup connected to the desktop's pipe";
    EXPECT_FALSE(programsPipe.Connected()) << "the setup connected to the Start menu's pipe";
}

TEST_F(ShellFolderPipe, TheUninstallerConnectsToNoPipe)
{
    ASSERT_TRUE(InstallProduct());
    ShellFolderValue desktopSetting(CSIDL_DESKTOP), programsSetting(CSIDL_PROGRAMS);
    ASSERT_TRUE(desktopSetting.Set(desktopPipe.Path()));
    ASSERT_TRUE(programsSetting.Set(L"\\\\.\\pipe"));

    // No picture of the machine is taken meanwhile: the shell folders are the pipes now.
    Removal removal;
    RemoveWithYes(removal, RegisteredUninstallCommand(), false);
    ASSERT_TRUE(removal.walk);

    EXPECT_FALSE(desktopPipe.Connected()) << "the uninstaller connected to the desktop's pipe";
    EXPECT_FALSE(programsPipe.Connected()) << "the uninstaller connected to the Start menu's pipe";
}

} // namespace
} // namespace e2e
