// payload/uninstaller/HandOver.cpp: a running program cannot delete its own file, so
// the installed uninstaller copies itself into a fresh work folder in TEMP, starts the
// copy and ends; the copy waits for it, removes the product and then itself.
#include "uninstaller/Uninstaller.h"

#include <wchar.h>

#define COMMAND_CHARS 1024
#define FIRST_PHASE_WAIT 30000

static int ComposeCopyCommand(wchar_t* out, const wchar_t* copyPath, const wchar_t* title,
                              HANDLE installedProcess)
{
    wchar_t handle[16];
    return FormatBounded(handle, 16, L"%lu", (unsigned long)(ULONG_PTR)installedProcess) &&
           CopyBounded(out, COMMAND_CHARS, L"\"") && AppendBounded(out, COMMAND_CHARS, copyPath) &&
           AppendBounded(out, COMMAND_CHARS, L"\" \"") &&
           AppendBounded(out, COMMAND_CHARS, UninstallKeyName) &&
           AppendBounded(out, COMMAND_CHARS, L"\" \"") &&
           AppendBounded(out, COMMAND_CHARS, title) &&
           AppendBounded(out, COMMAND_CHARS, L"\" \"") &&
           AppendBounded(out, COMMAND_CHARS, ProductFolderName) &&
           AppendBounded(out, COMMAND_CHARS, L"\" " HANDOVER_PREFIX) &&
           AppendBounded(out, COMMAND_CHARS, handle);
}

static int StartCopy(const wchar_t* copyPath, const wchar_t* folder, const wchar_t* title)
{
    // The copy's handle of this process, inherited, tells it when this file is free.
    HANDLE self = NULL;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                         SYNCHRONIZE | PROCESS_QUERY_INFORMATION, TRUE, 0))
        return 0;
    wchar_t command[COMMAND_CHARS];
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process;
    ZeroMemory(&process, sizeof(process));
    int started =
        ComposeCopyCommand(command, copyPath, title, self) &&
        CreateProcessW(copyPath, command, NULL, NULL, TRUE, 0, NULL, folder, &startup, &process);
    CloseHandle(self);
    if (!started)
        return 0;
    // Its result box may come to the front although this process owns the foreground.
    AllowSetForegroundWindow(process.dwProcessId);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 1;
}

int HandOverToCopy(const UninstallRequest* request, const wchar_t* ownPath)
{
    wchar_t system[PATH_CHARS];
    UINT systemLength = GetSystemDirectoryW(system, PATH_CHARS);
    if (systemLength == 0 || systemLength >= PATH_CHARS)
        return 0;
    // Protected as the setup's work folder is, never one that already exists, and
    // held so that nobody can swap it before the copy runs.
    PinnedFolder folder;
    if (!CreatePinnedFolder(L"cvu", &folder))
        return 0;
    wchar_t copyPath[PATH_CHARS];
    if (!JoinPath(copyPath, PATH_CHARS, folder.path, PayloadFileNames[PAYLOAD_UNINSTALLER]) ||
        !CopyFileW(ownPath, copyPath, TRUE))
    {
        RemovePinnedFolder(&folder);
        return 0;
    }
    // Opened for deletion before it is mapped as a running image: where the system
    // allows it (Wine does), the file goes when the copy's process has ended.
    HANDLE deleteOnClose =
        CreateFileW(copyPath, DELETE | GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, NULL,
                    OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, NULL);
    // Started in the system folder, so that neither its own folder nor the install
    // folder is its current one.
    int started = StartCopy(copyPath, system, request->title);
    if (deleteOnClose != INVALID_HANDLE_VALUE)
        CloseHandle(deleteOnClose);
    if (!started)
    {
        DeleteFileW(copyPath);
        RemovePinnedFolder(&folder);
        return 0;
    }
    ReleasePinnedFolder(&folder);
    return 1;
}

// Bounded: should the installed process hang, its file waits for the restart.
void WaitForInstalledPhase(UninstallRequest* request)
{
    WaitForSingleObject(request->installedProcess, FIRST_PHASE_WAIT);
    CloseHandle(request->installedProcess);
    request->installedProcess = NULL;
}

void ScheduleOwnRemoval(const wchar_t* ownPath)
{
    wchar_t folder[PATH_CHARS];
    if (!CopyBounded(folder, PATH_CHARS, ownPath))
        return;
    wchar_t* last = wcsrchr(folder, L'\\');
    if (last == NULL)
        return;
    *last = L'\0';
    // A running image cannot be deleted; on Wine the delete-on-close handle of the
    // installed phase still removes it when this process ends, and the scheduled
    // removal then finds nothing to do.
    if (!DeleteFileW(ownPath))
        MoveFileExW(ownPath, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
    if (!RemoveDirectoryW(folder))
        MoveFileExW(folder, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
}
