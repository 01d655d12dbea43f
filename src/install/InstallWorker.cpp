// src/install/InstallWorker.cpp: the installation proper, on a thread of its own.
#include "install/Install.h"

#include "common/Constants.h"
#include "common/Strings.h"
#include "common/PendingRenames.h"
#include "common/Product.h"
#include "common/Owned.h"
#include "common/guard/HeldFile.h"
#include "common/guard/PinnedFolder.h"
#include "common/guard/ProductFolders.h"
#include "common/guard/Protection.h"
#include "startup/SetupState.h"

#include <process.h>
#include <shlobj.h>

// The work files are copied in pieces of this size, on the worker's own stack.
#define COPY_CHUNK_BYTES (64 * 1024)

DWORD AddInstalledBytes(DWORD installedBytes, unsigned long long fileSize)
{
    return installedBytes + (DWORD)(fileSize & 0xFFFFFFFFu);
}

// The shortcuts a run saves, in the order it saves them.
enum InstallLink
{
    LinkInPrograms,
    LinkOnDesktop,
    InstallLinkCount
};

// What this run made, so that a failed run takes exactly that away again in one place.
// What stood before stays: an earlier installation's file that this run replaced keeps
// this run's bytes, under a name that earlier installation's uninstall entry covers.
struct InstallRecord
{
    ProductFolders folders;
    int createdFiles[PAYLOAD_FILE_COUNT]; // put where no entry stood, or left unfinished
    HeldFile links[InstallLinkCount];     // shortcuts saved where none stood
};

// Every path the installation composes fits its buffer: a path cut short would be
// another folder or file. Checked before anything is made.
static int InstallPathsFit(const wchar_t* installFolder)
{
    wchar_t path[PATH_CHARS];
    for (int i = 0; PayloadFileNames[i] != NULL; ++i)
        if (!JoinPath(path, PATH_CHARS, WorkFolder, PayloadFileNames[i]) ||
            !JoinPath(path, PATH_CHARS, installFolder, PayloadFileNames[i]))
            return 0;
    return 1;
}

// The work file's bytes and last-write time into the new file.
static int CopyInto(HANDLE target, HANDLE source, unsigned long long* size)
{
    BYTE chunk[COPY_CHUNK_BYTES];
    for (;;)
    {
        DWORD read = 0;
        DWORD written = 0;
        if (!ReadFile(source, chunk, sizeof chunk, &read, NULL))
            return 0;
        if (read == 0)
            break;
        if (!WriteFile(target, chunk, read, &written, NULL) || written != read)
            return 0;
        *size += read;
    }
    FILETIME lastWrite;
    // As a file copy keeps it; not needed to go on.
    if (GetFileTime(source, NULL, NULL, &lastWrite))
        SetFileTime(target, NULL, NULL, &lastWrite);
    return 1;
}

// One item, relative to the held install folder: whatever entry has its name goes first
// (a link, or a second name of another file, goes itself, never what it leads to), and
// the file is created new, so that nothing is written through another name. The work
// file is opened before anything of the item's name is touched.
static int PutInPlace(InstallRecord* record, int index, SECURITY_ATTRIBUTES* protection,
                      DWORD* installedBytes)
{
    HANDLE folder = record->folders.install.handle;
    const wchar_t* name = PayloadFileNames[index];
    wchar_t sourcePath[PATH_CHARS];
    if (!JoinPath(sourcePath, PATH_CHARS, WorkFolder, name))
        return 0;
    OwnedHandle source(CreateFileW(sourcePath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                   FILE_FLAG_SEQUENTIAL_SCAN, NULL));
    if (!source.IsHeld())
        return 0;
    EntryState standing = RemoveEntry(folder, name);
    if (standing != EntryMissing && standing != EntryRemoved)
        return 0;
    OwnedHandle file(CreateEntryNew(folder, name, protection));
    if (!file.IsHeld())
        return 0;
    // Unfinished, it is this run's to take away, whatever stood before.
    record->createdFiles[index] = 1;
    unsigned long long size = 0;
    if (!CopyInto(file.Get(), source.Get(), &size))
        return 0;
    record->createdFiles[index] = standing == EntryMissing;
    *installedBytes = AddInstalledBytes(*installedBytes, size);
    return 1;
}

static int CopyPayload(InstallRecord* record, DWORD* installedBytes)
{
    HeldProtection protection;
    if (!protection.Acquire(0, 1))
        return 0;
    for (int i = 0; PayloadFileNames[i] != NULL; ++i)
        if (!PutInPlace(record, i, protection.Use(), installedBytes))
            return 0;
    return 1;
}

// SetupTitle + ".lnk" directly in a shell folder.
static int WriteShortcutIn(int folder, const wchar_t* productExePath, HeldFile* made)
{
    wchar_t linkPath[PATH_CHARS];
    return ComposeShortcutPath(linkPath, folder, SetupTitle) &&
           CreateShortcut(linkPath, productExePath, made);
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

// Every path the installation uses, composed before anything is touched.
struct InstallPaths
{
    wchar_t programFiles[PATH_CHARS];
    wchar_t makerFolder[PATH_CHARS];
    wchar_t installFolder[PATH_CHARS];
    wchar_t productExe[PATH_CHARS];
    wchar_t uninstaller[PATH_CHARS]; // what the uninstall entry starts
};

// A path that would not fit fails the install: a shorter path would be another folder
// or file.
static int ComposeInstallPaths(InstallPaths* paths)
{
    return GetShellFolder(CSIDL_PROGRAM_FILES, paths->programFiles) &&
           ComposeMakerFolder(paths->makerFolder, paths->programFiles) &&
           ComposeInstallFolder(paths->installFolder, paths->programFiles) &&
           InstallPathsFit(paths->installFolder) &&
           JoinPath(paths->productExe, PATH_CHARS, paths->installFolder,
                    PayloadFileNames[PAYLOAD_PRODUCT_EXE]) &&
           JoinPath(paths->uninstaller, PATH_CHARS, paths->installFolder,
                    PayloadFileNames[PAYLOAD_UNINSTALLER]);
}

// The installation's steps in their order (the uninstall entry before the settings
// marker); the first that fails ends the pass.
static int InstallSteps(InstallRecord* record)
{
    InstallPaths paths;
    DWORD installedBytes = 0;
    if (!ComposeInstallPaths(&paths))
        return 0;
    // What the restart would do to the install folder (a delete an earlier removal left,
    // another program's replace of a file there) would take this installation's files.
    // It goes before anything is copied; where one may stay, nothing is installed rather
    // than an installation that vanishes or changes at the restart.
    if (!TakeOutPendingRenamesOf(paths.installFolder, paths.makerFolder))
        return 0;
    // Both folders held, made here or checked as they stood, before anything is written.
    if (OpenProductFolders(paths.programFiles, 1, &record->folders) != OwnFolderHeld)
        return 0;
    if (!CopyPayload(record, &installedBytes))
        return 0;
    if (!WriteShortcutIn(CSIDL_PROGRAMS, paths.productExe, &record->links[LinkInPrograms]) ||
        !WriteShortcutIn(CSIDL_DESKTOP, paths.productExe, &record->links[LinkOnDesktop]))
        return 0;
    // The entry before the marker: the marker's result never matters, so once the entry
    // is written nothing can fail, and a failed entry leaves no marker behind.
    if (!WriteUninstallEntry(paths.uninstaller, paths.productExe, installedBytes))
        return 0;
    MarkInstalled();
    return 1;
}

// A failed run takes away what it made, newest first, and nothing else: without an
// uninstall entry of its own, nothing could ever remove it.
static void RollBack(InstallRecord* record)
{
    for (int i = InstallLinkCount - 1; i >= 0; --i)
        if (record->links[i].file.IsHeld())
            DeleteThroughHandle(record->links[i].file.Get());
    OwnFolder* install = &record->folders.install;
    if (install->handle != INVALID_HANDLE_VALUE)
        for (int i = PAYLOAD_FILE_COUNT - 1; i >= 0; --i)
            if (record->createdFiles[i])
                RemoveEntry(install->handle, PayloadFileNames[i]);
    if (install->created)
        RemoveOwnFolder(record->folders.maker.handle, ProductFolderName, install);
    if (record->folders.maker.created)
    {
        CloseOwnFolder(install);
        RemoveOwnFolder(record->folders.programFiles, MakerName, &record->folders.maker);
    }
}

static int Install()
{
    InstallRecord record;
    ZeroMemory(record.createdFiles, sizeof record.createdFiles);
    int succeeded = InstallSteps(&record);
    if (!succeeded)
        RollBack(&record);
    return succeeded;
}

unsigned __stdcall InstallWorker(void* unused)
{
    (void)unused;
    int succeeded = Install();
    Sleep(1000);
    // Recorded before it is sent: the wizard takes the result from here, and a message
    // another program posts finds nothing recorded.
    InterlockedExchange(&InstallWorkerResult, succeeded ? PageComplete : PageFailed);
    // Sent, not posted: the wizard has switched pages before this thread ends.
    SendMessageW(WizardWindow, succeeded ? WM_INSTALL_SUCCEEDED : WM_INSTALL_FAILED, 0, 0);
    return succeeded ? 1 : 0;
}

HANDLE StartInstallWorker()
{
    unsigned threadId = 0; // received and discarded
    // The wizard keeps the handle: neither it nor the work folder ends before the thread.
    // Without a thread it shows its failure page: no result would ever come.
    return reinterpret_cast<HANDLE>(_beginthreadex(NULL, 0, InstallWorker, NULL, 0, &threadId));
}
