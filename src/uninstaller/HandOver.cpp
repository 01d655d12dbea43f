// src/uninstaller/HandOver.cpp: a running program cannot delete its own file, so
// the installed uninstaller copies itself into a fresh folder of its own, starts the
// copy and waits; the copy removes the product, ends the installed process with the
// result (so whoever started it learns it), deletes its file and then goes itself.
#include "uninstaller/HandOver.h"

#include "common/Constants.h"
#include "common/Owned.h"
#include "common/Product.h"
#include "common/Strings.h"
#include "common/guard/PinnedFolder.h"

#include <string.h>
#include <wchar.h>

#define COMMAND_CHARS 1024
#define INSTALLED_PHASE_WAIT 30000

// Starts the copy, `folder` its current one, with the fields and the hand-over field.
// It inherits a handle of this process, with which it ends this process with the result
// once everything but this file is removed.
static int StartCopy(const wchar_t* copyPath, const wchar_t* folder, const wchar_t* title,
                     OwnedHandle* copy)
{
    OwnedHandle self;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(),
                         self.Receive(),
                         SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, TRUE, 0))
        return 0;
    wchar_t command[COMMAND_CHARS];
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process;
    ZeroMemory(&process, sizeof(process));
    if (!ComposeUninstallCommand(command, COMMAND_CHARS, copyPath, title, self.Get()) ||
        !CreateProcessW(copyPath, command, NULL, NULL, TRUE, 0, NULL, folder, &startup, &process))
        return 0;
    OwnedHandle thread(process.hThread);
    copy->Reset(process.hProcess);
    // The copy removes, and takes the run lock for that: from here this process only waits.
    ReleaseRunLock();
    // Its result box may come to the front although this process owns the foreground.
    AllowSetForegroundWindow(process.dwProcessId);
    return 1;
}

// Nonzero when the copy ran; `result` then holds how it ended.
static int RunCopy(const wchar_t* copyPath, const wchar_t* folder, const wchar_t* title,
                   RemovalResult* result)
{
    OwnedHandle copy;
    if (!StartCopy(copyPath, folder, title, &copy))
        return 0;
    // Normally the copy ends this process before its own end; should it die first,
    // its exit code is the result.
    WaitForSingleObject(copy.Get(), INFINITE);
    DWORD exitCode = 0;
    if (GetExitCodeProcess(copy.Get(), &exitCode))
    {
        result->outcome = OutcomeCopyExited;
        result->copyExitCode = exitCode;
    }
    else
    {
        result->outcome = OutcomeCopyLost;
    }
    return 1;
}

// The held file is a plain one with this program's bytes.
static int HoldsCopyOf(HANDLE held, const wchar_t* ownPath)
{
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(held, &information) || information.nNumberOfLinks != 1 ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return 0;
    OwnedHandle own(CreateFileW(ownPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, NULL,
                                OPEN_EXISTING, 0, NULL));
    if (!own.IsHeld())
        return 0;
    int same = GetFileSize(own.Get(), NULL) == information.nFileSizeLow &&
               information.nFileSizeHigh == 0 &&
               SetFilePointer(held, 0, NULL, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
    BYTE ours[4096];
    BYTE theirs[4096];
    while (same)
    {
        DWORD readOurs = 0;
        DWORD readTheirs = 0;
        if (!ReadFile(own.Get(), ours, sizeof ours, &readOurs, NULL) ||
            !ReadFile(held, theirs, sizeof theirs, &readTheirs, NULL) || readOurs != readTheirs)
            same = 0;
        else if (readOurs == 0)
            break;
        else
            same = memcmp(ours, theirs, readOurs) == 0;
    }
    return same;
}

// Copies this program into `folder` and runs the copy there, started in the system
// folder `system`. Nonzero when it ran; the copy is gone again when it did not.
static int CopyAndRun(const wchar_t* folder, const wchar_t* system, const UninstallRequest* request,
                      const wchar_t* ownPath, RemovalResult* result)
{
    wchar_t copyPath[PATH_CHARS];
    if (!JoinPath(copyPath, PATH_CHARS, folder, PayloadFileNames[PAYLOAD_UNINSTALLER]) ||
        !CopyFileW(ownPath, copyPath, TRUE))
        return 0;
    int ran = 0;
    {
        // Opened for deletion before it is mapped as a running image: where the system
        // allows it (Wine does), the file goes when the copy's process has ended. Nobody
        // may write, rename or delete it from here until it runs, and what runs is what
        // was copied.
        OwnedHandle held(CreateFileW(copyPath, DELETE | GENERIC_READ, FILE_SHARE_READ, NULL,
                                     OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, NULL));
        ran = held.IsHeld() && HoldsCopyOf(held.Get(), ownPath) &&
              RunCopy(copyPath, system, request->title, result);
    }
    if (!ran)
        DeleteFileW(copyPath);
    return ran;
}

int HandOverToCopy(const UninstallRequest* request, const wchar_t* ownPath, RemovalResult* result)
{
    wchar_t system[PATH_CHARS];
    UINT systemLength = GetSystemDirectoryW(system, PATH_CHARS);
    if (systemLength == 0 || systemLength >= PATH_CHARS)
        return 0;
    // Protected as the setup's work folder is, never one that already exists, and
    // held for this whole run so that nobody can swap it.
    PinnedFolder folder;
    if (!CreatePinnedFolder(L"cvu", &folder))
        return 0;
    // Started in the system folder, so that neither its own folder nor the install
    // folder is its current one.
    int ran = CopyAndRun(folder.path, system, request, ownPath, result);
    // Reached only when no copy ran, or it died without ending this process; a folder
    // that is not empty by then waits for the restart the copy scheduled.
    RemovePinnedFolder(&folder);
    return ran;
}

void HoldOwnFolder(const wchar_t* ownPath)
{
    wchar_t folder[PATH_CHARS];
    if (!ParentFolder(ownPath, folder))
        return;
    // Shared as the installed phase's pin shares it: no delete access for anyone.
    OwnedHandle pin(CreateFileW(folder, FILE_LIST_DIRECTORY | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL));
    // Kept on purpose for the rest of this process's life: it goes with the process.
    pin.Release();
}

void EndInstalledPhase(UninstallRequest* request, int exitCode)
{
    OwnedHandle installed(request->installedProcess);
    request->installedProcess = NULL;
    if (!installed.IsHeld())
        return;
    TerminateProcess(installed.Get(), (UINT)exitCode);
    // Bounded: should it not end, its file waits for the restart.
    WaitForSingleObject(installed.Get(), INSTALLED_PHASE_WAIT);
}

void ScheduleOwnRemoval(const wchar_t* ownPath)
{
    wchar_t folder[PATH_CHARS];
    if (!ParentFolder(ownPath, folder))
        return;
    // A running image cannot be deleted; on Wine the delete-on-close handle of the
    // installed phase still removes it when this process ends, and the scheduled
    // removal then finds nothing to do.
    if (!DeleteFileW(ownPath))
        MoveFileExW(ownPath, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
    if (!RemoveDirectoryW(folder))
        MoveFileExW(folder, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
}
