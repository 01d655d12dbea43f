// payload/uninstaller/Main.cpp: the entry point of Uninst.exe.
#include "uninstaller/Uninstaller.h"

#include <shlobj.h>

// The program's own file in its long form, as the install folder is compared.
static int GetOwnPath(wchar_t* out)
{
    wchar_t path[PATH_CHARS];
    DWORD length = GetModuleFileNameW(NULL, path, PATH_CHARS);
    // A path too long for the buffer comes back cut with length PATH_CHARS (260), so that length
    // counts as failure too.
    if (length == 0 || length >= PATH_CHARS)
        return 0;
    length = GetLongPathNameW(path, out, PATH_CHARS);
    // Here a length of PATH_CHARS or more is the size needed, not a result; the path as first
    // obtained serves instead.
    if (length == 0 || length >= PATH_CHARS)
        return CopyBounded(out, PATH_CHARS, path);
    return 1;
}

static int ShowText(UINT id, const wchar_t* title, UINT style)
{
    wchar_t text[MESSAGE_CHARS];
    LoadMessageText(id, title, text);
    return ShowUninstallerBox(text, title, style);
}

static int RemoveAndReport(const UninstallRequest* request, const wchar_t* title)
{
    PendingFiles pending;
    // Sets the count to zero before adding to it, so the uninitialised list is valid afterwards.
    RemoveProduct(request, &pending);
    if (pending.count == 0)
    {
        ShowText(IDS_U_DONE, title, MB_OK | MB_ICONINFORMATION);
        return EXIT_REMOVED;
    }
    wchar_t heading[MESSAGE_CHARS];
    wchar_t text[MESSAGE_CHARS];
    LoadMessageText(IDS_U_PENDING, title, heading);
    FormatPendingText(heading, &pending, text);
    ShowUninstallerBox(text, title, MB_OK | MB_ICONWARNING);
    // Files left for the restart still count as removed; only the box tells the two outcomes
    // apart.
    return EXIT_REMOVED;
}

static int RunUninstaller()
{
    wchar_t title[TITLE_CHARS];
    ComposeProductTitle(title);
    wchar_t ownPath[PATH_CHARS];
    wchar_t programFiles[PATH_CHARS];
    UninstallRequest request;
    // The order matters: the check reads both paths, and the request is filled only when it
    // succeeds.
    if (!GetOwnPath(ownPath) || !GetShellFolder(CSIDL_PROGRAM_FILES, programFiles) ||
        !CheckCommandLine(GetCommandLineW(), ownPath, programFiles, &request))
    {
        ShowText(IDS_U_BADARGS, title, MB_OK | MB_ICONERROR);
        return EXIT_BAD_ARGUMENTS;
    }
    if (request.phase == CopyPhase)
    {
        // The copy asks nothing again. It waits first because a running program's file cannot be
        // deleted and would end up pending.
        WaitForInstalledPhase(&request);
        ScheduleOwnRemoval(ownPath);
        return RemoveAndReport(&request, title);
    }
    if (ProductIsRunning())
    {
        ShowText(IDS_U_RUNNING, title, MB_OK | MB_ICONERROR);
        return EXIT_PRODUCT_RUNNING;
    }
    if (ShowText(IDS_U_CONFIRM, title, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return EXIT_DECLINED;
    // Success is returned while the copy is still waiting for this process, so the exit code
    // precedes the actual removal.
    if (HandOverToCopy(&request, ownPath))
        return EXIT_REMOVED;
    // No copy could be started: removed from here, this file waits for the restart.
    return RemoveAndReport(&request, title);
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    HardenDllSearchPath();
    return RunUninstaller();
}
