// Install worker failures: which step stops the pass, what stays in place and
// what is never written.
#include "ImportHook.h"
#include "InstallTestSupport.h"
#include "WorkerChecks.h"

#include "install/Install.h"
#include "payload/Payload.h"
#include "startup/SetupState.h"

#include <gtest/gtest.h>

#include <shlobj.h>
#include <wchar.h>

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
    int itemsInstalled; // the payload items in place afterwards, from the first
    bool programsLink, desktopLink;
    bool settingsWritten; // the uninstall entry is never written when a step fails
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
        ASSERT_TRUE(CreateDirectoryW(MakerFolderPath().c_str(), NULL));
        ASSERT_TRUE(CreateDirectoryW(InstallFolderPath().c_str(), NULL));
        ASSERT_TRUE(driver::WriteWholeFile(InstalledFile(L"Corvane.exe"), "running"));
        break;
    case FourthCopyFails:
        PrepareWorkFolder(0, 3);
        break;
    case FolderWhereTheProgramsLinkGoes:
        ASSERT_TRUE(CreateDirectoryW(LinkPath(CSIDL_PROGRAMS).c_str(), NULL));
        break;
    case FolderWhereTheDesktopLinkGoes:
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
    HANDLE running = INVALID_HANDLE_VALUE;
    if (obstacle == InstalledProductHeldOpen)
    {
        running = CreateFileW(InstalledFile(L"Corvane.exe").c_str(), GENERIC_READ, 0, NULL,
                              OPEN_EXISTING, 0, NULL);
        ASSERT_NE(INVALID_HANDLE_VALUE, running);
    }
    RunWorkerExpecting(WM_INSTALL_FAILED);
    if (running != INVALID_HANDLE_VALUE)
        CloseHandle(running);
}

// The pass stops at the failing step: what came before stays, what comes after is
// never made, and what stood in the way is left as it was.
TEST_F(InstallFailure, AStepThatFailsStopsThePassThere)
{
    const StepCase cases[] = {
        {"a file named like the maker folder", FileNamedLikeTheMakerFolder, 0, false, false, false},
        {"the installed product held open", InstalledProductHeldOpen, 0, false, false, false},
        {"the fourth copy fails", FourthCopyFails, 3, false, false, false},
        {"a folder where the programs link goes", FolderWhereTheProgramsLinkGoes, 7, false, false,
         false},
        {"a folder where the desktop link goes", FolderWhereTheDesktopLinkGoes, 7, true, false,
         false},
        {"the uninstall key cannot be created", UninstallKeyRefused, 7, true, true, true},
    };
    for (const StepCase& item : cases)
    {
        SCOPED_TRACE(item.name);
        PrepareSetupState();
        RemoveInstallation();
        PrepareWorkFolder(0);
        RunWorkerInto(item.obstacle);
        if (HasFatalFailure())
            return;
        // What stood in the way is left as it was.
        if (item.obstacle == FileNamedLikeTheMakerFolder)
        {
            EXPECT_FALSE(IsFolder(MakerFolderPath()));
            EXPECT_EQ("a file, not a folder", ReadFileBytes(MakerFolderPath()));
        }
        if (item.obstacle == InstalledProductHeldOpen)
        {
            // The held file is the first item: it keeps its bytes, and no other item comes.
            EXPECT_EQ("running", ReadFileBytes(InstalledFile(L"Corvane.exe")));
            for (int i = 1; PayloadFileNames[i] != NULL; ++i)
                EXPECT_FALSE(Exists(InstalledFile(PayloadFileNames[i]))) << i;
        }
        else
            ExpectInstalledItems(item.itemsInstalled, 0);
        const struct
        {
            int folder;
            bool wanted;
            Obstacle blocked;
        } links[] = {{CSIDL_PROGRAMS, item.programsLink, FolderWhereTheProgramsLinkGoes},
                     {CSIDL_DESKTOP, item.desktopLink, FolderWhereTheDesktopLinkGoes}};
        for (const auto& link : links)
        {
            std::wstring path = LinkPath(link.folder);
            if (item.obstacle == link.blocked)
            {
                EXPECT_TRUE(IsFolder(path));
                continue;
            }
            EXPECT_EQ(link.wanted, Exists(path)) << driver::Narrow(path);
            if (link.wanted)
            {
                EXPECT_EQ(InstalledFile(L"Corvane.exe"), ShortcutTarget(path));
            }
        }
        if (item.settingsWritten)
        {
            EXPECT_EQ(1u, RegistryNumber(
                              ReadRegistryValue(HKEY_CURRENT_USER, SettingsKeyPath, L"Install")));
            EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath));
        }
        else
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
    size_t pathLength; // the planted path's length, padded from a scratch folder
    int itemsInstalled;
    bool programsLink;
    int entriesInPlanted; // what may rightly be created in the planted folder
};

// Files and folders anywhere under `folder`.
int CountEntriesUnder(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((L"\\\\?\\" + folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    int count = 0;
    do
    {
        if (wcscmp(found.cFileName, L".") == 0 || wcscmp(found.cFileName, L"..") == 0)
            continue;
        ++count;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            count += CountEntriesUnder(folder + L"\\" + found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return count;
}

TEST_F(InstallFailure, FailedLookupsAndPathsThatDoNotFitFailInsteadOfBeingCut)
{
    const FolderCase cases[] = {
        {"Program Files lookup fails", CSIDL_PROGRAM_FILES, E_FAIL, 0, 0, false, 0},
        {"programs lookup fails", CSIDL_PROGRAMS, E_FAIL, 0, 7, false, 0},
        {"desktop lookup fails", CSIDL_DESKTOP, E_FAIL, 0, 7, true, 0},
        // The padding folder, then TOLVA and CorvaneVer.1.0.0 where both paths fit.
        {"maker folder does not fit", CSIDL_PROGRAM_FILES, S_OK, 254, 0, false, 1},
        {"install folder does not fit", CSIDL_PROGRAM_FILES, S_OK, 242, 0, false, 1},
        {"installed file paths do not fit", CSIDL_PROGRAM_FILES, S_OK, 236, 0, false, 3},
        {"programs link path does not fit", CSIDL_PROGRAMS, S_OK, 250, 7, false, 1},
        {"desktop link path does not fit", CSIDL_DESKTOP, S_OK, 250, 7, true, 1},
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
        if (item.folder != CSIDL_PROGRAM_FILES)
            ExpectInstalledItems(item.itemsInstalled, 0);
        else
            EXPECT_FALSE(Exists(MakerFolderPath()));
        ExpectShortcuts(item.programsLink, false);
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
    EXPECT_TRUE(IsFolder(InstallFolderPath()));
    ExpectInstalledItems(0, 0);
    ExpectShortcuts(false, false);
    ExpectNoRegistryData();
}

} // namespace
