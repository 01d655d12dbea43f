// src/uninstaller/Removal.cpp: the setup's install steps in reverse. Each step
// removes only what the setup wrote, tolerates what is already gone, and adds what it
// had to leave to the result.
#include "uninstaller/Removal.h"
#include "uninstaller/HandOver.h"

#include "common/Constants.h"
#include "common/Owned.h"
#include "common/PendingRenames.h"
#include "common/Product.h"
#include "common/Strings.h"
#include "common/guard/ProductFolders.h"

#include <wchar.h>

// How long the folders wait for what the ended installed uninstaller held to vanish.
#define IMAGE_RELEASE_ROUNDS 100
#define IMAGE_RELEASE_STEP 50

// Before anything there is deleted, both folders are held as the setup holds them; a
// folder that is a link or that others may change gets nothing deleted in it and is
// listed. Gone, there is nothing to delete.
static void HoldProductFolders(const UninstallRequest* request, ProductFolders* folders,
                               RemovalResult* result)
{
    OwnFolderState state = OpenProductFolders(request->programFiles, 0, folders);
    if (state == OwnFolderRefused || state == OwnFolderFailed)
    {
        CloseProductFolders(folders);
        AddLeftItem(&result->left, request->installFolder);
    }
}

// Deleted relative to the held install folder, never through a link. A file that is
// held open goes at the next restart instead; one that can go neither way is left.
static void RemoveInstalledFile(const ProductFolders* folders, const wchar_t* installFolder,
                                const wchar_t* name, RemovalResult* result)
{
    wchar_t path[PATH_CHARS];
    if (folders->install.handle == INVALID_HANDLE_VALUE ||
        !JoinPath(path, PATH_CHARS, installFolder, name))
        return;
    EntryState state = RemoveEntry(folders->install.handle, name);
    // Gone, or a folder of that name that the setup never made.
    if (state == EntryRemoved || state == EntryMissing || state == EntryFolder)
        return;
    if (MoveFileExW(path, NULL, MOVEFILE_DELAY_UNTIL_REBOOT) &&
        AddPendingFile(&result->pending, path))
        return;
    AddLeftItem(&result->left, path);
}

void RemovePayloadFiles(const ProductFolders* folders, const wchar_t* installFolder,
                        RemovalResult* result)
{
    for (int i = 0; i < PAYLOAD_FILE_COUNT && PayloadFileNames[i] != NULL; ++i)
    {
        if (i != PAYLOAD_UNINSTALLER)
            RemoveInstalledFile(folders, installFolder, PayloadFileNames[i], result);
    }
}

// What a process that has just ended held goes only once the system has let go of
// it, which may lag behind the process's end.
static int WaitUntilGone(HANDLE folder, const wchar_t* name)
{
    for (int round = 0; round < IMAGE_RELEASE_ROUNDS; ++round)
    {
        if (!EntryStands(folder, name))
            return 1;
        Sleep(IMAGE_RELEASE_STEP);
    }
    return 0;
}

// A delete this program scheduled and then carried out itself is withdrawn: left
// pending, it would take the file of a later installation at the restart. Where it cannot
// be withdrawn, the value that holds it is left.
static void WithdrawScheduledDelete(const wchar_t* path, RemovalResult* result)
{
    if (WithdrawPendingDelete(path))
        return;
    wchar_t item[PATH_CHARS];
    if (JoinPath(item, PATH_CHARS, L"HKEY_LOCAL_MACHINE",
                 PENDING_RENAMES_KEY L"\\PendingFileRenameOperations"))
        AddLeftItem(&result->left, item);
    else
        ++result->left.unlisted;
}

static int InstalledUninstallerPath(const wchar_t* installFolder, wchar_t* path)
{
    return JoinPath(path, PATH_CHARS, installFolder, PayloadFileNames[PAYLOAD_UNINSTALLER]);
}

int ScheduleInstalledUninstaller(const wchar_t* installFolder, RemovalResult* result)
{
    wchar_t path[PATH_CHARS];
    if (!InstalledUninstallerPath(installFolder, path))
        return 0;
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return 1;
    if (MoveFileExW(path, NULL, MOVEFILE_DELAY_UNTIL_REBOOT))
        return 1;
    AddLeftItem(&result->left, path);
    return 0;
}

void WithdrawInstalledUninstaller(const wchar_t* installFolder, RemovalResult* result)
{
    wchar_t path[PATH_CHARS];
    if (InstalledUninstallerPath(installFolder, path))
        WithdrawScheduledDelete(path, result);
}

void RemoveInstalledUninstaller(const ProductFolders* folders, const wchar_t* installFolder,
                                RemovalResult* result)
{
    wchar_t path[PATH_CHARS];
    HANDLE folder = folders->install.handle;
    if (folder == INVALID_HANDLE_VALUE || !InstalledUninstallerPath(installFolder, path))
        return;
    const wchar_t* name = PayloadFileNames[PAYLOAD_UNINSTALLER];
    EntryState state = RemoveEntry(folder, name);
    if (state == EntryMissing || state == EntryFolder)
        return;
    // The folders wait, briefly, for an image that was running to be let go of. Gone, it
    // no longer waits for the restart; a delete that cannot be withdrawn names nothing
    // now and is done at the restart (a setup before then takes it out).
    if (state == EntryRemoved && WaitUntilGone(folder, name))
    {
        if (!WithdrawPendingDelete(path))
            AddPendingFile(&result->pending, path);
        return;
    }
    // Scheduled already; a file still held (this very process, removing in place)
    // waits for the restart. The list has room: at most every payload file waits.
    AddPendingFile(&result->pending, path);
}

static int IsNamed(const WIN32_FIND_DATAW* entry, void* name)
{
    return _wcsicmp(entry->cFileName, (const wchar_t*)name) == 0;
}

// Whether `folder` holds nothing but `name` (or nothing at all).
static int HoldsAtMost(const wchar_t* folder, const wchar_t* name)
{
    return VisitEntries(folder, IsNamed, const_cast<wchar_t*>(name));
}

// An empty folder goes, relative to its held parent and only while it is the folder
// that was held. One that still shows only what was just removed from it (a deleted
// image the system has not let go of yet) is tried again, briefly; one that holds
// anything else is the user's and stays at once.
static int RemoveFolderOnceFree(HANDLE parent, const wchar_t* name, OwnFolder* folder,
                                const wchar_t* path, const wchar_t* lingering)
{
    for (int round = 0; round < IMAGE_RELEASE_ROUNDS; ++round)
    {
        if (RemoveOwnFolder(parent, name, folder))
            return WaitUntilGone(parent, name);
        if (!EntryStands(parent, name))
            return 1;
        if (!HoldsAtMost(path, lingering))
            return 0;
        Sleep(IMAGE_RELEASE_STEP);
    }
    return 0;
}

// Only empty folders go; with files waiting, the folders are scheduled after them,
// as the system removes a folder at the restart only when it is empty by then.
void RemoveProductFolders(ProductFolders* folders, const wchar_t* installFolder,
                          const wchar_t* programFiles, int filesWait)
{
    wchar_t makerFolder[PATH_CHARS];
    if (folders->maker.handle == INVALID_HANDLE_VALUE ||
        !ComposeMakerFolder(makerFolder, programFiles))
        return;
    if (filesWait)
    {
        MoveFileExW(installFolder, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
        MoveFileExW(makerFolder, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
        return;
    }
    // The maker's folder empties only once the install folder's last handle is gone; an
    // install folder gone already leaves the maker's to try.
    if (folders->install.handle == INVALID_HANDLE_VALUE ||
        RemoveFolderOnceFree(folders->maker.handle, ProductFolderName, &folders->install,
                             installFolder, PayloadFileNames[PAYLOAD_UNINSTALLER]))
        RemoveFolderOnceFree(folders->programFiles, MakerName, &folders->maker, makerFolder,
                             ProductFolderName);
}

// Opened as the setup created it (no view flag), so a 32-bit program on 64-bit
// Windows removes it from the same, 32-bit view.
void RemoveUninstallEntry(RemovalResult* result)
{
    LONG deleted = RegDeleteKeyW(HKEY_LOCAL_MACHINE, UninstallKeyPath);
    if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND)
    {
        wchar_t item[PATH_CHARS];
        if (JoinPath(item, PATH_CHARS, L"HKEY_LOCAL_MACHINE", UninstallKeyPath))
            AddLeftItem(&result->left, item);
    }
}

// Everything but the installed uninstaller's own file, which its entry starts.
static void RemoveAllButTheUninstaller(const UninstallRequest* request, ProductFolders* folders,
                                       RemovalResult* result)
{
    HoldProductFolders(request, folders, result);
    RemovePayloadFiles(folders, request->installFolder, result);
    RemoveShortcuts(request->title, request->installFolder, result);
    RemoveSettingsMarker(result);
    // With anything left, the entry and what it starts stay for another try; and the
    // entry goes only once the file it starts is sure to go, if only at the restart.
    if (!AnythingLeft(&result->left) &&
        ScheduleInstalledUninstaller(request->installFolder, result))
    {
        RemoveUninstallEntry(result);
        // An entry that stays keeps the file it starts, after a restart too.
        if (AnythingLeft(&result->left))
            WithdrawInstalledUninstaller(request->installFolder, result);
    }
}

void RemoveProduct(UninstallRequest* request, const wchar_t* ownPath, RemovalResult* result)
{
    ZeroMemory(result, sizeof(*result));
    int inCopy = request->phase == CopyPhase;
    ProductFolders folders;
    // Asked again right before anything goes, in the copy and in place alike: the product
    // may have started while the question showed.
    if (ProductIsRunning())
        result->outcome = OutcomeProductRunning;
    else
        RemoveAllButTheUninstaller(request, &folders, result);
    // Every step that can change the result is done: the caller (a deployment tool, the
    // system's list) learns it now, and the installed file is free once its process has
    // ended. What follows deletes or leaves for the restart, never changing the code.
    int exitCode = UninstallExitCode(result);
    if (inCopy)
        EndInstalledPhase(request, exitCode);
    if (exitCode == EXIT_REMOVED)
    {
        RemoveInstalledUninstaller(&folders, request->installFolder, result);
        RemoveProductFolders(&folders, request->installFolder, request->programFiles,
                             result->pending.count != 0);
    }
    if (inCopy)
        ScheduleOwnRemoval(ownPath);
}
