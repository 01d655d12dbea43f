// src/uninstaller/Removal.cpp: the setup's install steps in reverse. Each step
// removes only what the setup wrote, tolerates what is already gone, and adds what it
// had to leave to the result.
#include "uninstaller/Uninstaller.h"

#include <wchar.h>

// How long the folders wait for what the ended installed uninstaller held to vanish.
#define IMAGE_RELEASE_ROUNDS 100
#define IMAGE_RELEASE_STEP 50

// A file that is held open goes at the next restart instead; one that can go neither
// way is left.
static void RemoveInstalledFile(const wchar_t* installFolder, const wchar_t* name,
                                RemovalResult* result)
{
    wchar_t path[PATH_CHARS];
    if (!JoinPath(path, PATH_CHARS, installFolder, name))
        return;
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return; // gone, or a folder of that name that the setup never made
    SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
    if (DeleteFileW(path))
        return;
    if (MoveFileExW(path, NULL, MOVEFILE_DELAY_UNTIL_REBOOT) &&
        AddPendingFile(&result->pending, path))
        return;
    AddLeftItem(&result->left, path);
}

void RemovePayloadFiles(const wchar_t* installFolder, RemovalResult* result)
{
    for (int i = 0; i < PAYLOAD_FILE_COUNT && PayloadFileNames[i] != NULL; ++i)
    {
        if (i != PAYLOAD_UNINSTALLER)
            RemoveInstalledFile(installFolder, PayloadFileNames[i], result);
    }
}

// What a process that has just ended held goes only once the system has let go of
// it, which may lag behind the process's end.
static int WaitUntilGone(const wchar_t* path)
{
    for (int round = 0; round < IMAGE_RELEASE_ROUNDS; ++round)
    {
        if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES)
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

void RemoveInstalledUninstaller(const wchar_t* installFolder, RemovalResult* result)
{
    wchar_t path[PATH_CHARS];
    if (!InstalledUninstallerPath(installFolder, path))
        return;
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return;
    SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
    // The folders wait, briefly, for an image that was running to be let go of. Gone, it
    // no longer waits for the restart; a delete that cannot be withdrawn names nothing
    // now and is done at the restart (a setup before then takes it out).
    if (DeleteFileW(path) && WaitUntilGone(path))
    {
        if (!WithdrawPendingDelete(path))
            AddPendingFile(&result->pending, path);
        return;
    }
    // Scheduled already; a file still held (this very process, removing in place)
    // waits for the restart. The list has room: at most every payload file waits.
    AddPendingFile(&result->pending, path);
}

// Whether `folder` holds nothing but `name` (or nothing at all).
static int HoldsAtMost(const wchar_t* folder, const wchar_t* name)
{
    wchar_t pattern[PATH_CHARS];
    if (!JoinPath(pattern, PATH_CHARS, folder, L"*"))
        return 0;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(pattern, &entry);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    int only = 1;
    do
    {
        const wchar_t* found = entry.cFileName;
        if (wcscmp(found, L".") != 0 && wcscmp(found, L"..") != 0 && _wcsicmp(found, name) != 0)
            only = 0;
    } while (only && FindNextFileW(find, &entry));
    FindClose(find);
    return only;
}

// An empty folder goes. One that still shows only what was just removed from it (a
// deleted image the system has not let go of yet) is tried again, briefly; one that
// holds anything else is the user's and stays at once.
static void RemoveFolderOnceFree(const wchar_t* folder, const wchar_t* lingering)
{
    for (int round = 0; round < IMAGE_RELEASE_ROUNDS; ++round)
    {
        if (RemoveDirectoryW(folder))
        {
            WaitUntilGone(folder);
            return;
        }
        if (GetFileAttributesW(folder) == INVALID_FILE_ATTRIBUTES ||
            !HoldsAtMost(folder, lingering))
            return;
        Sleep(IMAGE_RELEASE_STEP);
    }
}

// Only empty folders go; with files waiting, the folders are scheduled after them,
// as the system removes a folder at the restart only when it is empty by then.
void RemoveProductFolders(const wchar_t* installFolder, const wchar_t* programFiles, int filesWait)
{
    wchar_t makerFolder[PATH_CHARS];
    if (!ComposeMakerFolder(makerFolder, programFiles))
        return;
    if (filesWait)
    {
        MoveFileExW(installFolder, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
        MoveFileExW(makerFolder, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
        return;
    }
    RemoveFolderOnceFree(installFolder, PayloadFileNames[PAYLOAD_UNINSTALLER]);
    RemoveFolderOnceFree(makerFolder, ProductFolderName);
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
static void RemoveAllButTheUninstaller(const UninstallRequest* request, RemovalResult* result)
{
    RemovePayloadFiles(request->installFolder, result);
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
    // Asked again right before anything goes, in the copy and in place alike: the product
    // may have started while the question showed.
    if (ProductIsRunning())
        result->outcome = OutcomeProductRunning;
    else
        RemoveAllButTheUninstaller(request, result);
    // Every step that can change the result is done: the caller (a deployment tool, the
    // system's list) learns it now, and the installed file is free once its process has
    // ended. What follows deletes or leaves for the restart, never changing the code.
    int exitCode = UninstallExitCode(result);
    if (inCopy)
        EndInstalledPhase(request, exitCode);
    if (exitCode == EXIT_REMOVED)
    {
        RemoveInstalledUninstaller(request->installFolder, result);
        RemoveProductFolders(request->installFolder, request->programFiles,
                             result->pending.count != 0);
    }
    if (inCopy)
        ScheduleOwnRemoval(ownPath);
}
