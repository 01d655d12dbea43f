// src/install/InstallWorker.cpp: the installation proper, on a thread of its own.
#include "install/Install.h"

#include "common/Constants.h"
#include "common/Strings.h"
#include "common/PendingRenames.h"
#include "common/Product.h"
#include "common/Owned.h"
#include "payload/Payload.h"
#include "startup/SetupState.h"

#include <io.h>
#include <process.h>
#include <shlobj.h>
#include <sys/stat.h>
#include <sys/types.h>

// Any entry of that name counts as there, a file as well as a folder.
static int EnsureFolder(const wchar_t* path)
{
    if (_waccess(path, 0) == 0)
        return 1;
    return CreateDirectoryW(path, NULL) != 0;
}

DWORD AddInstalledBytes(DWORD installedBytes, unsigned long long fileSize)
{
    return installedBytes + (DWORD)(fileSize & 0xFFFFFFFFu);
}

// Leaves the last item's installed path, the uninstaller's, in `destination`.
static int CopyPayload(const wchar_t* installFolder, wchar_t* destination, DWORD* installedBytes)
{
    wchar_t source[PATH_CHARS];
    for (int i = 0; PayloadFileNames[i] != NULL; ++i)
    {
        const wchar_t* name = PayloadFileNames[i];
        if (!JoinPath(source, PATH_CHARS, WorkFolder, name) ||
            !JoinPath(destination, PATH_CHARS, installFolder, name))
            return 0;
        // Clears a read-only attribute left by an earlier installation; fails
        // harmlessly while the file is not there yet.
        SetFileAttributesW(destination, FILE_ATTRIBUTE_NORMAL);
        if (!CopyFileW(source, destination, FALSE))
            return 0;
        // No attribute of the work file is kept.
        SetFileAttributesW(destination, FILE_ATTRIBUTE_NORMAL);
        struct _stati64 status;
        if (_wstati64(destination, &status) == 0)
            *installedBytes =
                AddInstalledBytes(*installedBytes, (unsigned long long)status.st_size);
    }
    return 1;
}

// SetupTitle + ".lnk" directly in a shell folder; the link buffer is reused.
static int WriteShortcutIn(int folder, wchar_t* linkPath, const wchar_t* productExePath)
{
    return ComposeShortcutPath(linkPath, folder, SetupTitle) &&
           CreateShortcut(linkPath, productExePath);
}

// Whether the marker could be written never matters to the installation.
static void MarkInstalled()
{
    ProductSettingsKey settings;
    if (settings.Open())
    {
        settings.SetInstallFlag();
        settings.Close();
    }
}

// Steps 1 to 9; the first that fails ends the pass and nothing is undone.
static int Install()
{
    wchar_t installFolder[PATH_CHARS];
    wchar_t destination[PATH_CHARS];
    wchar_t productExePath[PATH_CHARS];
    wchar_t linkPath[PATH_CHARS];
    DWORD installedBytes = 0;

    // A path that would not fit fails the install: a shorter path would be
    // another folder or file.
    wchar_t programFiles[PATH_CHARS];
    wchar_t makerFolder[PATH_CHARS];
    if (!GetShellFolder(CSIDL_PROGRAM_FILES, programFiles) ||
        !ComposeMakerFolder(makerFolder, programFiles) ||
        !ComposeInstallFolder(installFolder, programFiles))
        return 0;
    // What the restart would do to the install folder (a delete an earlier removal left,
    // another program's replace of a file there) would take this installation's files.
    // It goes before anything is copied; where one may stay, nothing is installed rather
    // than an installation that vanishes or changes at the restart.
    if (!TakeOutPendingRenamesOf(installFolder, makerFolder) || !EnsureFolder(makerFolder) ||
        !EnsureFolder(installFolder))
        return 0;
    destination[0] = L'\0';
    if (!CopyPayload(installFolder, destination, &installedBytes))
        return 0;
    if (!JoinPath(productExePath, PATH_CHARS, installFolder, PayloadFileNames[PAYLOAD_PRODUCT_EXE]))
        return 0;
    if (!WriteShortcutIn(CSIDL_PROGRAMS, linkPath, productExePath) ||
        !WriteShortcutIn(CSIDL_DESKTOP, linkPath, productExePath))
        return 0;
    MarkInstalled();
    return WriteUninstallEntry(destination, productExePath, installedBytes);
}

unsigned __stdcall InstallWorker(void* unused)
{
    (void)unused;
    int succeeded = Install();
    Sleep(1000);
    // Sent, not posted: the wizard has switched pages before this thread ends.
    SendMessageW(WizardWindow, succeeded ? WM_INSTALL_SUCCEEDED : WM_INSTALL_FAILED, 0, 0);
    return succeeded ? 1 : 0;
}

int StartInstallWorker()
{
    unsigned threadId = 0; // received and discarded
    // Detached: nobody waits for it, so its handle goes at once.
    OwnedHandle thread(
        reinterpret_cast<HANDLE>(_beginthreadex(NULL, 0, InstallWorker, NULL, 0, &threadId)));
    // Without it the wizard shows its failure page: no result would ever come.
    return thread.IsHeld();
}
