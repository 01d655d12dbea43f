// The install worker against the real folders and registry of a fresh machine.
#include "ImportHook.h"
#include "InstallTestSupport.h"
#include "WorkerChecks.h"

#include "install/Install.h"
#include "payload/Payload.h"
#include "startup/Startup.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <shlobj.h>

#include <string>

namespace
{

class WorkerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        PrepareSetupState();
        RemoveInstallation();
        installedBytes = PrepareWorkFolder(0);
    }
    unsigned installedBytes = 0;
};

ULONGLONG LastWriteTime(HKEY root, const wchar_t* path)
{
    HKEY key = NULL;
    FILETIME written = {0, 0};
    if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) == ERROR_SUCCESS)
    {
        RegQueryInfoKeyW(key, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, &written);
        RegCloseKey(key);
    }
    return ((ULONGLONG)written.dwHighDateTime << 32) | written.dwLowDateTime;
}

// ---- A fresh install (run on a 64-bit and on a 32-bit machine) -----------------

class FreshInstall : public WorkerTest
{
};

TEST_F(FreshInstall, InstallsFilesShortcutsAndBothRecords)
{
    // Work files marked read-only: the installed copies must not keep it.
    for (int i = 0; PayloadFileNames[i] != NULL; ++i)
        SetFileAttributesW((std::wstring(WorkFolder) + L"\\" + PayloadFileNames[i]).c_str(),
                           FILE_ATTRIBUTE_READONLY);
    ASSERT_FALSE(Exists(MakerFolderPath()));

    RunWorkerExpecting(WM_INSTALL_SUCCEEDED);

    ExpectCompleteInstallation(0, installedBytes);
    EXPECT_EQ(11u, RegistryValueCount(HKEY_LOCAL_MACHINE, UninstallKeyPath));
    EXPECT_EQ(1u, RegistryValueCount(HKEY_CURRENT_USER, SettingsKeyPath));
    // The fixture's sizes are chosen so that the KiB count is not trivial.
    EXPECT_GT(installedBytes >> 10, 10u);
    EXPECT_NE(0u, installedBytes % 1024);
}

TEST_F(FreshInstall, ResultArrivesNoSoonerThanASecondAfterTheLastStep)
{
    RunWorkerExpecting(WM_INSTALL_SUCCEEDED);
    ASSERT_EQ(1u, Results.arrivals.size());
    // The uninstall entry is the last thing written; its key's time tells when.
    ULONGLONG lastStep = LastWriteTime(HKEY_LOCAL_MACHINE, UninstallKeyPath);
    ASSERT_NE(0u, lastStep);
    EXPECT_GE(Results.arrivals[0], lastStep + 990 * 10000ull)
        << "waited " << (Results.arrivals[0] - lastStep) / 10000 << " ms";
}

TEST_F(FreshInstall, EntryLiesInTheRegistryViewOfA32BitProgram)
{
    RunWorkerExpecting(WM_INSTALL_SUCCEEDED);
    BOOL wow64 = FALSE;
    typedef BOOL(WINAPI * IsWow64Function)(HANDLE, PBOOL);
    IsWow64Function isWow64 =
        (IsWow64Function)(void*)GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process");
    if (isWow64 != NULL)
        isWow64(GetCurrentProcess(), &wow64);
    EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath, KEY_WOW64_32KEY));
    EXPECT_EQ(!wow64, RegistryKeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath, KEY_WOW64_64KEY));
    if (wow64)
    {
        EXPECT_NE(std::wstring::npos, MakerFolderPath().find(L"Program Files (x86)"));
    }
}

// ---- Starting the worker -------------------------------------------------------

class StartWorker : public WorkerTest
{
};

TEST_F(StartWorker, DetachedWorkerInstallsAndReportsOnce)
{
    Results = ResultLog();
    EXPECT_EQ(1, StartInstallWorker());
    ASSERT_TRUE(PumpUntilResult(120000));
    // The worker ends right after its one message; nothing else may follow.
    PumpUntilResult(0);
    Sleep(300);
    MSG message;
    while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
    ASSERT_EQ(1u, Results.messages.size());
    EXPECT_EQ((UINT)WM_INSTALL_SUCCEEDED, Results.messages[0]);
    ExpectCompleteInstallation(0, installedBytes);
}

uintptr_t __cdecl RefusedThreadStart(void*, unsigned, unsigned(__stdcall*)(void*), void*, unsigned,
                                     unsigned*)
{
    errno = EAGAIN;
    return 0;
}

TEST_F(StartWorker, AThreadThatCannotStartReportsAFailure)
{
    Results = ResultLog();
    {
        ImportHook refuse("msvcrt.dll", "_beginthreadex", (void*)RefusedThreadStart);
        ASSERT_TRUE(refuse.Installed());
        EXPECT_EQ(0, StartInstallWorker());
    }
    // Posted, so the page that started the worker is shown before the result.
    EXPECT_TRUE(Results.messages.empty());
    ASSERT_TRUE(PumpUntilResult(5000));
    ASSERT_EQ(1u, Results.messages.size());
    EXPECT_EQ((UINT)WM_INSTALL_FAILED, Results.messages[0]);
    EXPECT_FALSE(Exists(MakerFolderPath()));
    ExpectNoRegistryData();
}

// ---- Installing over an earlier installation (run as an ordinary user) ----------

class InstallOver : public WorkerTest
{
};

TEST_F(InstallOver, RewritesEveryFileAReadOnlyOneTooAndKeepsOtherValues)
{
    RunWorkerExpecting(WM_INSTALL_SUCCEEDED);
    for (int i = 0; PayloadFileNames[i] != NULL; ++i)
        ASSERT_TRUE(SetFileAttributesW(InstalledFile(PayloadFileNames[i]).c_str(),
                                       FILE_ATTRIBUTE_READONLY));
    // Calibration: this user really cannot write over a read-only file.
    std::wstring probe = InstallFolderPath() + L"\\probe.txt";
    ASSERT_TRUE(WriteFileBytes(probe, "old"));
    SetFileAttributesW(probe.c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_FALSE(
        CopyFileW((std::wstring(WorkFolder) + L"\\Readme.rtf").c_str(), probe.c_str(), FALSE))
        << "read-only files are writable here: run this suite unprivileged";
    SetFileAttributesW(probe.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(probe.c_str());

    HKEY key = NULL;
    const wchar_t comment[] = L"kept";
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExW(HKEY_LOCAL_MACHINE, UninstallKeyPath, 0, KEY_ALL_ACCESS, &key));
    RegSetValueExW(key, L"Comments", 0, REG_SZ, (const BYTE*)comment, sizeof comment);
    RegSetValueExW(key, L"DisplayName", 0, REG_SZ, (const BYTE*)comment, sizeof comment);
    RegCloseKey(key);
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExW(HKEY_CURRENT_USER, SettingsKeyPath, 0, KEY_ALL_ACCESS, &key));
    DWORD zero = 0;
    RegSetValueExW(key, L"Install", 0, REG_DWORD, (const BYTE*)&zero, 4);
    RegSetValueExW(key, L"Language", 0, REG_DWORD, (const BYTE*)&zero, 4);
    RegCloseKey(key);
    // The shortcuts are written again at the same paths.
    DeleteFileW(LinkPath(CSIDL_DESKTOP).c_str());
    WriteFileBytes(LinkPath(CSIDL_PROGRAMS), "not a shortcut");

    unsigned secondBytes = PrepareWorkFolder(1);
    ASSERT_NE(secondBytes >> 10, installedBytes >> 10);
    RunWorkerExpecting(WM_INSTALL_SUCCEEDED);

    ExpectCompleteInstallation(1, secondBytes);
    EXPECT_EQ(12u, RegistryValueCount(HKEY_LOCAL_MACHINE, UninstallKeyPath));
    EXPECT_EQ(std::wstring(comment),
              RegistryText(ReadRegistryValue(HKEY_LOCAL_MACHINE, UninstallKeyPath, L"Comments")));
    EXPECT_EQ(0u,
              RegistryNumber(ReadRegistryValue(HKEY_CURRENT_USER, SettingsKeyPath, L"Language")));
}

// ---- Failures: what stays, what is never written -------------------------------

class InstallFailure : public WorkerTest
{
};

TEST_F(InstallFailure, AFileNamedLikeTheMakerFolderStopsEverything)
{
    ASSERT_TRUE(WriteFileBytes(MakerFolderPath(), "a file, not a folder"));
    RunWorkerExpecting(WM_INSTALL_FAILED);
    EXPECT_FALSE(IsFolder(MakerFolderPath()));
    EXPECT_EQ("a file, not a folder", ReadFileBytes(MakerFolderPath()));
    ExpectShortcuts(false, false);
    ExpectNoRegistryData();
}

TEST_F(InstallFailure, AnInstalledProductHeldOpenStopsAtTheFirstItem)
{
    ASSERT_TRUE(CreateDirectoryW(MakerFolderPath().c_str(), NULL));
    ASSERT_TRUE(CreateDirectoryW(InstallFolderPath().c_str(), NULL));
    ASSERT_TRUE(WriteFileBytes(InstalledFile(L"Corvane.exe"), "running"));
    HANDLE running = CreateFileW(InstalledFile(L"Corvane.exe").c_str(), GENERIC_READ, 0, NULL,
                                 OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, running);
    RunWorkerExpecting(WM_INSTALL_FAILED);
    CloseHandle(running);
    EXPECT_EQ("running", ReadFileBytes(InstalledFile(L"Corvane.exe")));
    for (int i = 1; PayloadFileNames[i] != NULL; ++i)
        EXPECT_FALSE(Exists(InstalledFile(PayloadFileNames[i]))) << i;
    ExpectShortcuts(false, false);
    ExpectNoRegistryData();
}

TEST_F(InstallFailure, ACopyFailingOnTheFourthItemKeepsTheFirstThree)
{
    PrepareWorkFolder(0, 3);
    RunWorkerExpecting(WM_INSTALL_FAILED);
    ExpectInstalledItems(3, 0);
    ExpectShortcuts(false, false);
    ExpectNoRegistryData();
}

TEST_F(InstallFailure, AProgramsShortcutThatCannotBeSavedStopsBeforeTheDesktop)
{
    ASSERT_TRUE(CreateDirectoryW(LinkPath(CSIDL_PROGRAMS).c_str(), NULL));
    RunWorkerExpecting(WM_INSTALL_FAILED);
    ExpectInstalledItems(7, 0);
    EXPECT_TRUE(IsFolder(LinkPath(CSIDL_PROGRAMS)));
    EXPECT_FALSE(Exists(LinkPath(CSIDL_DESKTOP)));
    ExpectNoRegistryData();
}

TEST_F(InstallFailure, ADesktopShortcutThatCannotBeSavedKeepsTheProgramsOne)
{
    ASSERT_TRUE(CreateDirectoryW(LinkPath(CSIDL_DESKTOP).c_str(), NULL));
    RunWorkerExpecting(WM_INSTALL_FAILED);
    ExpectInstalledItems(7, 0);
    EXPECT_EQ(InstalledFile(L"Corvane.exe"), ShortcutTarget(LinkPath(CSIDL_PROGRAMS)));
    EXPECT_TRUE(IsFolder(LinkPath(CSIDL_DESKTOP)));
    ExpectNoRegistryData();
}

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

TEST_F(InstallFailure, AnUninstallKeyThatCannotBeCreatedFailsLast)
{
    {
        ImportHook refuse("advapi32.dll", "RegCreateKeyExW", (void*)RefuseMachineKeys);
        CreateKeyHook = &refuse;
        ASSERT_TRUE(refuse.Installed());
        RunWorkerExpecting(WM_INSTALL_FAILED);
    }
    ExpectInstalledItems(7, 0);
    ExpectShortcuts(true, true);
    EXPECT_EQ(1u,
              RegistryNumber(ReadRegistryValue(HKEY_CURRENT_USER, SettingsKeyPath, L"Install")));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath));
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
        // The padding folder, then TOLVA and CorvaneVer.1.0.0 where they fit.
        {"maker folder does not fit", CSIDL_PROGRAM_FILES, S_OK, 254, 0, false, 1},
        {"install folder does not fit", CSIDL_PROGRAM_FILES, S_OK, 242, 0, false, 2},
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
        EXPECT_FALSE(FoundUnder(scratch, L"Corvane Ver.1.0.0.lnk"));
        if (item.folder != CSIDL_PROGRAM_FILES)
            ExpectInstalledItems(item.itemsInstalled, 0);
        else
            EXPECT_FALSE(Exists(MakerFolderPath()));
        ExpectShortcuts(item.programsLink, false);
        ExpectNoRegistryData();
        RemoveTree(L"\\\\?\\" + scratch);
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

// ---- A settings key that cannot be written ---------------------------------------

class SettingsUnwritable : public WorkerTest
{
};

TEST_F(SettingsUnwritable, InstallStillSucceeds)
{
    // A lasting key cannot be created under a volatile one.
    HKEY parent = NULL;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\tolva", 0, NULL, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, NULL, &parent, NULL));
    HKEY probe = NULL;
    ASSERT_NE(ERROR_SUCCESS,
              RegCreateKeyExW(parent, L"Corvane", 0, NULL, 0, KEY_ALL_ACCESS, NULL, &probe, NULL));
    RegCloseKey(parent);

    RunWorkerExpecting(WM_INSTALL_SUCCEEDED);
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, SettingsKeyPath));
    ExpectInstalledItems(7, 0);
    ExpectShortcuts(true, true);
    EXPECT_EQ(11u, RegistryValueCount(HKEY_LOCAL_MACHINE, UninstallKeyPath));
}

} // namespace
