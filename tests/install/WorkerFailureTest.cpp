// Install worker failures: which step stops the pass, what this run takes back, what
// stays in place and what is never written.
#include "ImportHook.h"
#include "InstallTestSupport.h"
#include "WorkerChecks.h"

#include "common/Constants.h"
#include "common/Owned.h"
#include "harness/Links.h"
#include "harness/PlantedSecurity.h"

#include "install/Install.h"
#include "payload/Payload.h"
#include "startup/SetupState.h"

#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>
#include <wchar.h>

#include <string.h>
#include <vector>

#include <string>
#include "corvane_identity.h"

namespace
{

class InstallFailure : public WorkerTest
{
};

ImportHook* CreateKeyHook = NULL;
LONG WINAPI RefuseMachineKeys(HKEY root, LPCWSTR subkey, DWORD reserved, LPWSTR keyClass,
                              DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES security,
                              PHKEY result, LPDWORD disposition)
{
    if (root == HKEY_LOCAL_MACHINE)
        return ERROR_ACCESS_DENIED;
    typedef LONG(WINAPI * CreateKeyFunction)(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM,
                                             LPSECURITY_ATTRIBUTES, PHKEY, LPDWORD);
    return ((CreateKeyFunction)CreateKeyHook->Original())(root, subkey, reserved, keyClass, options,
                                                          access, security, result, disposition);
}

// What stands in the way of one step of the installation.
enum Obstacle
{
    FileNamedLikeTheMakerFolder,
    InstalledProductHeldOpen,
    FourthCopyFails,
    FolderWhereTheProgramsLinkGoes,
    FolderWhereTheDesktopLinkGoes,
    UninstallKeyRefused,
};

struct StepCase
{
    const char* name;
    Obstacle obstacle;
    bool overEarlier; // an earlier installation (of other work files) stands
};

// Puts `obstacle` in place, runs the worker into its failure and takes away what holds
// the obstacle (a handle, a hook); what it left on disk stays.
void RunWorkerInto(Obstacle obstacle)
{
    switch (obstacle)
    {
    case FileNamedLikeTheMakerFolder:
        ASSERT_TRUE(driver::WriteWholeFile(MakerFolderPath(), "a file, not a folder"));
        break;
    case InstalledProductHeldOpen:
        CreateDirectoryW(MakerFolderPath().c_str(), NULL);
        CreateDirectoryW(InstallFolderPath().c_str(), NULL);
        ASSERT_TRUE(driver::WriteWholeFile(InstalledFile(L"Corvane.exe"), "running"));
        break;
    case FourthCopyFails:
        PrepareWorkFolder(0, 3);
        break;
    case FolderWhereTheProgramsLinkGoes:
        DeleteFileW(LinkPath(CSIDL_PROGRAMS).c_str());
        ASSERT_TRUE(CreateDirectoryW(LinkPath(CSIDL_PROGRAMS).c_str(), NULL));
        break;
    case FolderWhereTheDesktopLinkGoes:
        DeleteFileW(LinkPath(CSIDL_DESKTOP).c_str());
        ASSERT_TRUE(CreateDirectoryW(LinkPath(CSIDL_DESKTOP).c_str(), NULL));
        break;
    case UninstallKeyRefused:
    {
        ImportHook refuse("advapi32.dll", "RegCreateKeyExW", (void*)RefuseMachineKeys);
        CreateKeyHook = &refuse;
        ASSERT_TRUE(refuse.Installed());
        RunWorkerExpecting(WM_INSTALL_FAILED);
        return;
    }
    }
    OwnedHandle running;
    if (obstacle == InstalledProductHeldOpen)
    {
        running.Reset(CreateFileW(InstalledFile(L"Corvane.exe").c_str(), GENERIC_READ, 0, NULL,
                                  OPEN_EXISTING, 0, NULL));
        ASSERT_TRUE(running.IsHeld());
    }
    RunWorkerExpecting(WM_INSTALL_FAILED);
}

// The pass stops at the failing step and takes back what this run made: on a fresh
// machine nothing of it stays (no uninstall entry would ever find it); over an earlier
// installation that installation stays whole, under its own uninstall entry; what
// stood in the way is left as it was.
TEST_F(InstallFailure, AStepThatFailsLeavesNothingOfThisRun)
{
    const StepCase cases[] = {
        {"a file named like the maker folder", FileNamedLikeTheMakerFolder, false},
        {"the installed product held open", InstalledProductHeldOpen, false},
        {"the fourth copy fails", FourthCopyFails, false},
        {"a folder where the programs link goes", FolderWhereTheProgramsLinkGoes, false},
        {"a folder where the desktop link goes", FolderWhereTheDesktopLinkGoes, false},
        {"the uninstall key cannot be created", UninstallKeyRefused, false},
        {"the fourth copy fails over an earlier installation", FourthCopyFails, true},
        {"a folder where the desktop link goes, over an earlier installation",
         FolderWhereTheDesktopLinkGoes, true},
    };
    for (const StepCase& item : cases)
    {
        SCOPED_TRACE(item.name);
        PrepareSetupState();
        RemoveInstallation();
        if (item.overEarlier)
        {
            PrepareWorkFolder(1);
            RunWorkerExpecting(WM_INSTALL_SUCCEEDED);
        }
        PrepareWorkFolder(0);
        RunWorkerInto(item.obstacle);
        if (HasFatalFailure())
            return;
        const struct
        {
            int folder;
            Obstacle blocked;
        } links[] = {{CSIDL_PROGRAMS, FolderWhereTheProgramsLinkGoes},
                     {CSIDL_DESKTOP, FolderWhereTheDesktopLinkGoes}};
        for (const auto& link : links)
        {
            std::wstring path = LinkPath(link.folder);
            if (item.obstacle == link.blocked)
                EXPECT_TRUE(IsFolder(path));
            else if (item.overEarlier)
                EXPECT_EQ(InstalledFile(L"Corvane.exe"), ShortcutTarget(path));
            else
                EXPECT_FALSE(Exists(path)) << driver::Narrow(path);
        }
        if (item.overEarlier)
        {
            // Every file of the earlier installation stands, under its entry; a replaced
            // one holds this run's bytes, one not reached yet the earlier bytes.
            for (int i = 0; PayloadFileNames[i] != NULL; ++i)
            {
                std::string bytes = ReadFileBytes(InstalledFile(PayloadFileNames[i]));
                bool replaced = item.obstacle != FourthCopyFails || i < 3;
                EXPECT_EQ(PayloadContent(i, replaced ? 0 : 1), bytes) << i;
            }
            EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath));
            continue;
        }
        if (item.obstacle == FileNamedLikeTheMakerFolder)
        {
            EXPECT_FALSE(IsFolder(MakerFolderPath()));
            EXPECT_EQ("a file, not a folder", ReadFileBytes(MakerFolderPath()));
        }
        else if (item.obstacle == InstalledProductHeldOpen)
        {
            // The held file is the first item: it keeps its bytes, and no other item comes.
            EXPECT_EQ(std::vector<std::wstring>{L"Corvane.exe"},
                      driver::ListFolder(InstallFolderPath()));
            EXPECT_EQ("running", ReadFileBytes(InstalledFile(L"Corvane.exe")));
        }
        else
            EXPECT_FALSE(Exists(MakerFolderPath())) << "the folders this run made stay";
        ExpectNoRegistryData();
    }
}

// What another program or an administrator left where the product's folders go: a
// folder link to another program's folder, at the install folder or at the maker's.
// Nothing is written there and nothing is deleted through it; the install fails.
struct LinkedFolderCase
{
    const char* name;
    bool makerLinked; // else the install folder
};

TEST_F(InstallFailure, AFolderLinkWhereTheProductsFoldersGoGetsNothing)
{
    const LinkedFolderCase cases[] = {
        {"the install folder a link to another program's folder", false},
        {"the maker folder a link to another maker's folder", true},
    };
    const wchar_t* const planted[] = {L"Default.lng", L"Readme.rtf", L"Uninst.exe"};
    for (const LinkedFolderCase& item : cases)
    {
        SCOPED_TRACE(item.name);
        PrepareSetupState();
        RemoveInstallation();
        PrepareWorkFolder(0);
        std::wstring other = FreshScratchFolder(L"cvnotherprogram");
        std::wstring files = other;
        if (item.makerLinked)
        {
            files = other + L"\\" + ProductFolderName;
            ASSERT_TRUE(CreateDirectoryW(files.c_str(), NULL));
        }
        for (const wchar_t* name : planted)
            ASSERT_TRUE(driver::WriteWholeFile(files + L"\\" + name, "another program's"));
        if (!item.makerLinked)
        {
            ASSERT_TRUE(CreateDirectoryW(MakerFolderPath().c_str(), NULL));
        }
        std::wstring link = item.makerLinked ? MakerFolderPath() : InstallFolderPath();
        ASSERT_TRUE(links::CreateUnixSymlink(other, link));

        RunWorkerExpecting(WM_INSTALL_FAILED);

        std::vector<std::wstring> names = driver::ListFolder(files);
        EXPECT_EQ(std::vector<std::wstring>(planted, planted + 3), names);
        for (const wchar_t* name : planted)
            EXPECT_EQ("another program's", ReadFileBytes(files + L"\\" + name));
        EXPECT_TRUE(links::RemoveUnixSymlink(link));
        EXPECT_TRUE(IsFolder(other)) << "the link's target was removed";
        ExpectShortcuts(false, false);
        ExpectNoRegistryData();
        driver::RemoveTree(other);
    }
}

// A junction (a mount-point reparse point, which stands for another name) where the
// install folder goes, as Windows makes one: refused by its tag alone.
bool MakeJunction(const std::wstring& path, const std::wstring& target)
{
    if (!CreateDirectoryW(path.c_str(), NULL))
        return false;
    OwnedHandle folder(CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                   NULL));
    if (!folder.IsHeld())
        return false;
    // REPARSE_DATA_BUFFER, mount point: substitute name "\??\target", print name "target".
    std::wstring substitute = L"\\??\\" + target;
    std::vector<BYTE> buffer(8 + 8 + (substitute.size() + target.size() + 2) * sizeof(wchar_t));
    DWORD* header = reinterpret_cast<DWORD*>(&buffer[0]);
    USHORT* fields = reinterpret_cast<USHORT*>(&buffer[8]);
    header[0] = 0xA0000003; // IO_REPARSE_TAG_MOUNT_POINT
    reinterpret_cast<USHORT*>(&buffer[0])[2] = (USHORT)(buffer.size() - 8);
    fields[0] = 0;
    fields[1] = (USHORT)(substitute.size() * sizeof(wchar_t));
    fields[2] = (USHORT)(fields[1] + sizeof(wchar_t));
    fields[3] = (USHORT)(target.size() * sizeof(wchar_t));
    memcpy(&buffer[16], substitute.c_str(), fields[1]);
    memcpy(&buffer[16 + fields[2]], target.c_str(), fields[3]);
    DWORD returned = 0;
    BOOL set = DeviceIoControl(folder.Get(), 0x000900A4 /* FSCTL_SET_REPARSE_POINT */, &buffer[0],
                               (DWORD)buffer.size(), NULL, 0, &returned, NULL);
    folder.Reset(NULL);
    DWORD attributes = GetFileAttributesW(path.c_str());
    return set && attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

TEST_F(InstallFailure, AJunctionWhereTheInstallFolderGoesGetsNothing)
{
    std::wstring other = FreshScratchFolder(L"cvnjunctiontarget");
    ASSERT_TRUE(driver::WriteWholeFile(other + L"\\Readme.rtf", "another program's"));
    ASSERT_TRUE(CreateDirectoryW(MakerFolderPath().c_str(), NULL));
    if (!MakeJunction(InstallFolderPath(), other))
    {
        RemoveDirectoryW(InstallFolderPath().c_str());
        driver::RemoveTree(other);
        GTEST_SKIP() << "not meaningful here: the system makes no junction (the link Wine "
                        "shows of a Unix symbolic link is tested instead)";
    }
    RunWorkerExpecting(WM_INSTALL_FAILED);
    EXPECT_EQ(std::vector<std::wstring>{L"Readme.rtf"}, driver::ListFolder(other));
    EXPECT_EQ("another program's", ReadFileBytes(other + L"\\Readme.rtf"));
    ExpectShortcuts(false, false);
    ExpectNoRegistryData();
    RemoveDirectoryW(InstallFolderPath().c_str());
    driver::RemoveTree(other);
}

struct DescriptorCase
{
    const char* name;
    bool installFolder; // else the maker's
    const wchar_t* descriptor;
    bool installs;
};

// A folder that stood is held only when nobody but Administrators, SYSTEM and
// TrustedInstaller may change it; otherwise nothing is written anywhere.
TEST_F(InstallFailure, AStandingFolderOthersMayChangeGetsNothing)
{
    const DescriptorCase cases[] = {
        {"the maker folder writable by Users", false,
         L"O:BAD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1301bf;;;BU)", false},
        {"the install folder owned by a user", true,
         L"O:S-1-5-21-1-2-3-1001D:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)", false},
        {"the maker folder as Program Files gives it", false,
         L"O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"
         L"D:(A;;FA;;;S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464)"
         L"(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;SY)(A;;0x1301bf;;;BA)(A;OICIIO;GA;;;BA)"
         L"(A;;0x1200a9;;;BU)(A;OICIIO;GXGR;;;BU)(A;OICIIO;GA;;;CO)",
         true},
    };
    for (const DescriptorCase& item : cases)
    {
        SCOPED_TRACE(item.name);
        PrepareSetupState();
        RemoveInstallation();
        PrepareWorkFolder(0);
        ASSERT_TRUE(CreateDirectoryW(MakerFolderPath().c_str(), NULL));
        if (item.installFolder)
        {
            ASSERT_TRUE(CreateDirectoryW(InstallFolderPath().c_str(), NULL));
        }
        planted::Planted.folder = item.installFolder ? InstallFolderPath() : MakerFolderPath();
        planted::Planted.sddl = item.descriptor;
        {
            ImportHook plant("advapi32.dll", "GetSecurityInfo",
                             (void*)planted::PlantedSecurityInfo);
            planted::Planted.original = (planted::GetSecurityInfoFunction)plant.Original();
            ASSERT_TRUE(plant.Installed());
            RunWorkerExpecting(item.installs ? WM_INSTALL_SUCCEEDED : WM_INSTALL_FAILED);
        }
        if (item.installs)
        {
            ExpectInstalledItems(7, 0);
            continue;
        }
        // Not a file of this run anywhere, and the folders that stood stay as they were.
        EXPECT_TRUE(driver::ListFolder(planted::Planted.folder).empty());
        EXPECT_TRUE(IsFolder(MakerFolderPath()));
        ExpectShortcuts(false, false);
        ExpectNoRegistryData();
    }
}

// Shell folder lookups: one CSIDL answered with a planted path and a chosen result.
ImportHook* FolderHook = NULL;
int PlantedFolder = -1;
HRESULT PlantedResult = S_OK;
std::wstring PlantedPath;

HRESULT WINAPI PlantedFolderPath(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path)
{
    if ((folder & 0xFF) == PlantedFolder)
    {
        wcscpy_s(path, MAX_PATH, PlantedPath.c_str());
        return PlantedResult;
    }
    typedef HRESULT(WINAPI * FolderFunction)(HWND, int, HANDLE, DWORD, LPWSTR);
    return ((FolderFunction)FolderHook->Original())(owner, folder, token, flags, path);
}

struct FolderCase
{
    const char* name;
    int folder;
    HRESULT result;
    size_t pathLength;    // the planted path's length, padded from a scratch folder
    int entriesInPlanted; // what may rightly be created in the planted folder
};

// Files and folders anywhere under `folder`.
int CountEntriesUnder(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    OwnedFind search(FindFirstFileW((L"\\\\?\\" + folder + L"\\*").c_str(), &found));
    if (!search.IsHeld())
        return 0;
    int count = 0;
    do
    {
        if (wcscmp(found.cFileName, L".") == 0 || wcscmp(found.cFileName, L"..") == 0)
            continue;
        ++count;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            count += CountEntriesUnder(folder + L"\\" + found.cFileName);
    } while (FindNextFileW(search.Get(), &found));
    return count;
}

TEST_F(InstallFailure, FailedLookupsAndPathsThatDoNotFitFailInsteadOfBeingCut)
{
    const FolderCase cases[] = {
        {"Program Files lookup fails", CSIDL_PROGRAM_FILES, E_FAIL, 0, 0},
        {"programs lookup fails", CSIDL_PROGRAMS, E_FAIL, 0, 0},
        {"desktop lookup fails", CSIDL_DESKTOP, E_FAIL, 0, 0},
        // The padding folder alone: every path is checked before anything is made, and
        // what a failed run made goes again.
        {"maker folder does not fit", CSIDL_PROGRAM_FILES, S_OK, 254, 1},
        {"install folder does not fit", CSIDL_PROGRAM_FILES, S_OK, 242, 1},
        {"installed file paths do not fit", CSIDL_PROGRAM_FILES, S_OK, 236, 1},
        {"programs link path does not fit", CSIDL_PROGRAMS, S_OK, 250, 1},
        {"desktop link path does not fit", CSIDL_DESKTOP, S_OK, 250, 1},
    };
    for (const FolderCase& item : cases)
    {
        SCOPED_TRACE(item.name);
        PrepareSetupState();
        RemoveInstallation();
        PrepareWorkFolder(0);
        std::wstring scratch = FreshScratchFolder(L"cvnplanted");
        PlantedPath = scratch;
        if (item.pathLength > 0)
        {
            PlantedPath += L"\\";
            PlantedPath.append(item.pathLength - PlantedPath.size(), L'p');
            ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + PlantedPath).c_str(), NULL));
        }
        PlantedFolder = item.folder;
        PlantedResult = item.result;
        {
            ImportHook plant("shell32.dll", "SHGetFolderPathW", (void*)PlantedFolderPath);
            FolderHook = &plant;
            ASSERT_TRUE(plant.Installed());
            RunWorkerExpecting(WM_INSTALL_FAILED);
        }
        // Nothing lands in the planted folder, whole or cut.
        EXPECT_EQ(item.entriesInPlanted, CountEntriesUnder(scratch));
        EXPECT_FALSE(FoundUnder(scratch, L"Corvane.exe"));
        EXPECT_FALSE(FoundUnder(scratch, L"Corvane " CORVANE_VERSION_TAG_W L".lnk"));
        EXPECT_FALSE(Exists(MakerFolderPath()));
        ExpectShortcuts(false, false);
        ExpectNoRegistryData();
        driver::RemoveTree(L"\\\\?\\" + scratch);
    }
}

TEST_F(InstallFailure, AWorkFolderTooLongForItsFilesInstallsNothing)
{
    // The longest WorkFolder the buffer holds leaves no room for a file name.
    std::wstring scratch = FreshScratchFolder(L"cvnlongwork");
    std::wstring longFolder = scratch + L"\\";
    longFolder.append(PATH_CHARS - 1 - longFolder.size(), L'w');
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + longFolder).c_str(), NULL));
    wcscpy_s(WorkFolder, PATH_CHARS, longFolder.c_str());
    RunWorkerExpecting(WM_INSTALL_FAILED);
    EXPECT_FALSE(Exists(MakerFolderPath()));
    ExpectShortcuts(false, false);
    ExpectNoRegistryData();
}

} // namespace
