// src/uninstaller/Main.cpp: the entry point of Uninst.exe.
#include "uninstaller/Uninstaller.h"

#include <shlobj.h>

// The program's own file in its long form, as the install folder is compared.
static int GetOwnPath(wchar_t* out)
{
    wchar_t path[PATH_CHARS];
    DWORD length = GetModuleFileNameW(NULL, path, PATH_CHARS);
    if (length == 0 || length >= PATH_CHARS)
        return 0;
    return FullLongPath(path, out);
}

static int RunUninstaller()
{
    wchar_t title[TITLE_CHARS];
    ComposeProductTitle(title);
    wchar_t ownPath[PATH_CHARS];
    wchar_t programFiles[PATH_CHARS];
    UninstallRequest request;
    if (!GetOwnPath(ownPath) || !GetShellFolder(CSIDL_PROGRAM_FILES, programFiles) ||
        !CheckCommandLine(GetCommandLineW(), ownPath, programFiles, &request))
    {
        ShowMessage(IDS_U_BADARGS, title, MB_OK | MB_ICONERROR);
        return EXIT_BAD_ARGUMENTS;
    }
    if (request.phase == CopyPhase)
    {
        HoldOwnFolder(ownPath);
        // Asked again right before anything goes: the product may have started since.
        if (ProductIsRunning())
        {
            EndInstalledPhase(&request, EXIT_PRODUCT_RUNNING);
            ScheduleOwnRemoval(ownPath);
            ShowMessage(IDS_U_RUNNING, title, MB_OK | MB_ICONERROR);
            return EXIT_PRODUCT_RUNNING;
        }
        return RemoveAndReport(&request, title, ownPath);
    }
    if (ProductIsRunning())
    {
        ShowMessage(IDS_U_RUNNING, title, MB_OK | MB_ICONERROR);
        return EXIT_PRODUCT_RUNNING;
    }
    if (ShowMessage(IDS_U_CONFIRM, title, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return EXIT_DECLINED;
    // The copy ends this process with the result; this returns only when it could not.
    DWORD copyResult = 0;
    if (HandOverToCopy(&request, ownPath, &copyResult))
        return (int)copyResult;
    // No copy could be started: removed from here, this file waits for the restart.
    return RemoveAndReport(&request, title, ownPath);
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    HardenDllSearchPath();
    return RunUninstaller();
}
