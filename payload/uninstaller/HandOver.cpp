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

static int StartCopy(const wchar_t* copyPath, const wchar_t* temp, const wchar_t* title)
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
    // Started in TEMP, so that neither work folder nor install folder is its current one.
    int started =
        ComposeCopyCommand(command, copyPath, title, self) &&
        CreateProcessW(copyPath, command, NULL, NULL, TRUE, 0, NULL, temp, &startup, &process);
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
    wchar_t temp[PATH_CHARS];
    wchar_t folder[PATH_CHARS];
    wchar_t copyPath[PATH_CHARS];
    // Protected as the setup's work folder is, and never one that already exists.
    if (!ReserveTempName(L"cvu", temp, folder) || !CreateProtectedFolder(folder))
        return 0;
    if (!JoinPath(copyPath, PATH_CHARS, folder, PayloadFileNames[6]) ||
        !CopyFileW(ownPath, copyPath, TRUE))
    {
        RemoveDirectoryW(folder);
        return 0;
    }
    // Opened for deletion before it is mapped as a running image: where the system
    // allows it (Wine does), the file goes when the copy's process has ended.
    HANDLE deleteOnClose =
        CreateFileW(copyPath, DELETE | GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, NULL,
                    OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, NULL);
    int started = StartCopy(copyPath, temp, request->title);
    if (deleteOnClose != INVALID_HANDLE_VALUE)
        CloseHandle(deleteOnClose);
    if (!started)
    {
        DeleteFileW(copyPath);
        RemoveDirectoryW(folder);
    }
    return started;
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
