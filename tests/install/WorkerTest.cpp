// The install worker against the real folders and registry of a fresh machine.
#include "ImportHook.h"
#include "InstallTestSupport.h"
#include "WorkerChecks.h"

#include "common/Owned.h"
#include "harness/Driver.h"
#include "harness/Links.h"

#include "install/Install.h"
#include "payload/Payload.h"
#include "startup/SetupState.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <shlobj.h>

#include <string>
#include <vector>

namespace
{

ULONGLONG LastWriteTime(HKEY root, const wchar_t* path)
{
    OwnedKey key;
    FILETIME written = {0, 0};
    if (RegOpenKeyExW(root, path, 0, KEY_READ, key.Receive()) == ERROR_SUCCESS)
        RegQueryInfoKeyW(key.Get(), NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
                         &written);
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

// An installed name that stands as a second name of another file (a hard link) or as
// a link to one: the name is replaced by a file of the setup's own, and the other file
// keeps its bytes.
TEST_F(FreshInstall, ANameThatIsASecondNameOrALinkIsReplacedNotWrittenThrough)
{
    wchar_t windows[MAX_PATH];
    ASSERT_NE(0u, GetSystemWindowsDirectoryW(windows, MAX_PATH));
    const std::wstring system = std::wstring(windows) + L"\\cvnsystem.dat";
    const struct
    {
        const char* name;
        bool hardLink; // else a symbolic link
    } cases[] = {{"a second name of a system file", true}, {"a link to a system file", false}};
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.name);
        RemoveInstallation();
        ASSERT_TRUE(driver::WriteWholeFile(system, "the system's bytes"));
        ASSERT_TRUE(CreateDirectoryW(MakerFolderPath().c_str(), NULL));
        ASSERT_TRUE(CreateDirectoryW(InstallFolderPath().c_str(), NULL));
        const std::wstring readme = InstalledFile(L"Readme.rtf");
        if (item.hardLink)
            ASSERT_TRUE(CreateHardLinkW(readme.c_str(), system.c_str(), NULL));
        else
            ASSERT_TRUE(links::CreateUnixSymlink(system, readme));

        // Wine shows a symbolic link as the file it leads to: nothing can tell the link
        // from the file except where it lies, and then the name is not taken over at all.
        bool shownAsLink = item.hardLink ||
                           (GetFileAttributesW(readme.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        RunWorkerExpecting(shownAsLink ? WM_INSTALL_SUCCEEDED : WM_INSTALL_FAILED);

        EXPECT_EQ("the system's bytes", ReadFileBytes(system));
        if (!shownAsLink)
        {
            EXPECT_EQ("the system's bytes", ReadFileBytes(readme));
            EXPECT_TRUE(links::RemoveUnixSymlink(readme));
            EXPECT_EQ(std::vector<std::wstring>{}, driver::ListFolder(InstallFolderPath()));
            DeleteFileW(system.c_str());
            continue;
        }
        ExpectCompleteInstallation(0, installedBytes);
        OwnedHandle installed(CreateFileW(readme.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                                          NULL, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, NULL));
        ASSERT_NE(INVALID_HANDLE_VALUE, installed.Get());
        BY_HANDLE_FILE_INFORMATION information;
        EXPECT_TRUE(GetFileInformationByHandle(installed.Get(), &information));
        installed.Reset(NULL);
        EXPECT_EQ(1u, information.nNumberOfLinks);
        EXPECT_EQ(0u, information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
        DeleteFileW(system.c_str());
    }
}

TEST_F(FreshInstall, ResultArrivesNoSoonerThanASecondAfterTheLastStep)
{
    RunWorkerExpecting(WM_INSTALL_SUCCEEDED);
    ASSERT_EQ(1u, Results.arrivals.size());
    // The settings marker is the last thing written; its key's time tells when.
    ULONGLONG lastStep = LastWriteTime(HKEY_CURRENT_USER, SettingsKeyPath);
    EXPECT_GE(lastStep, LastWriteTime(HKEY_LOCAL_MACHINE, UninstallKeyPath));
    ASSERT_NE(0u, lastStep);
    EXPECT_GE(Results.arrivals[0], lastStep + 990 * 10000ull)
        << "waited " << (Results.arrivals[0] - lastStep) / 10000 << " ms";
}

TEST_F(FreshInstall, EntryLiesInTheRegistryViewOfA32BitProgram)
{
    RunWorkerExpecting(WM_INSTALL_SUCCEEDED);
    bool wow64 = driver::RunsOn64BitWindows();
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

TEST_F(StartWorker, WorkerInstallsRecordsAndReportsOnce)
{
    Results = ResultLog();
    InterlockedExchange(&InstallWorkerResult, 0);
    OwnedHandle thread(StartInstallWorker());
    ASSERT_TRUE(thread.IsHeld()) << "the caller gets the thread to wait for";
    ASSERT_TRUE(PumpUntilResult(120000));
    EXPECT_EQ(PageComplete, InstallWorkerResult) << "recorded before the message";
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread.Get(), 60000));
    // The worker ends right after its one message: a second one sent now
    // would be delivered by the pumping below.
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

TEST_F(StartWorker, AThreadThatCannotStartIsReportedToTheCaller)
{
    Results = ResultLog();
    {
        ImportHook refuse("msvcrt.dll", "_beginthreadex", (void*)RefusedThreadStart);
        ASSERT_TRUE(refuse.Installed());
        EXPECT_EQ(nullptr, StartInstallWorker());
    }
    // The caller (the wizard) shows the failure page; no worker, so no message.
    MSG message;
    while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
    EXPECT_TRUE(Results.messages.empty());
    EXPECT_FALSE(Exists(MakerFolderPath()));
    ExpectNoRegistryData();
}

// ---- Inside the setup's own process conditions --------------------------------

class SetupProcess : public WorkerTest
{
};

TEST_F(SetupProcess, InstallsAfterTheDllSearchPathHasBeenCut)
{
    // The setup cuts its DLL search path first thing; the shell link object
    // and the shell folders must still be found.
    HardenDllSearchPath();
    RunWorkerExpecting(WM_INSTALL_SUCCEEDED);
    ExpectCompleteInstallation(0, installedBytes);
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
    ASSERT_TRUE(driver::WriteWholeFile(probe, "old"));
    SetFileAttributesW(probe.c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_FALSE(
        CopyFileW((std::wstring(WorkFolder) + L"\\Readme.rtf").c_str(), probe.c_str(), FALSE))
        << "read-only files are writable here: run this suite unprivileged";
    SetFileAttributesW(probe.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(probe.c_str());

    const wchar_t comment[] = L"kept";
    {
        OwnedKey key;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, UninstallKeyPath, 0,
                                               KEY_ALL_ACCESS, key.Receive()));
        RegSetValueExW(key.Get(), L"Comments", 0, REG_SZ, (const BYTE*)comment, sizeof comment);
        RegSetValueExW(key.Get(), L"DisplayName", 0, REG_SZ, (const BYTE*)comment, sizeof comment);
    }
    ASSERT_TRUE(ZeroSettingsValues());
    // The shortcuts are written again at the same paths.
    DeleteFileW(LinkPath(CSIDL_DESKTOP).c_str());
    driver::WriteWholeFile(LinkPath(CSIDL_PROGRAMS), "not a shortcut");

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

// ---- A settings key that cannot be written ---------------------------------------

class SettingsUnwritable : public WorkerTest
{
};

TEST_F(SettingsUnwritable, InstallStillSucceeds)
{
    ASSERT_TRUE(MakeSettingsKeyUncreatable());

    RunWorkerExpecting(WM_INSTALL_SUCCEEDED);
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, SettingsKeyPath));
    ExpectInstalledItems(7, 0);
    ExpectShortcuts(true, true);
    EXPECT_EQ(11u, RegistryValueCount(HKEY_LOCAL_MACHINE, UninstallKeyPath));
}

} // namespace
