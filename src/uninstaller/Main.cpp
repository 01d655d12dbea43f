// src/uninstaller/Main.cpp: the entry point of Uninst.exe.
#include "uninstaller/CommandLine.h"
#include "uninstaller/HandOver.h"
#include "uninstaller/Removal.h"
#include "uninstaller/Result.h"
#include "uninstaller/Text.h"

#include "common/Constants.h"
#include "common/LongPath.h"
#include "common/Product.h"
#include "common/System.h"
#include "common/guard/Leftovers.h"

#include <shlobj.h>

// How long a copy waits for the installed phase to let go of the run lock.
#define COPY_LOCK_WAIT 30000

// The program's own file in its long form, as the install folder is compared.
static int GetOwnPath(wchar_t* out)
{
    wchar_t path[PATH_CHARS];
    DWORD length = GetModuleFileNameW(NULL, path, PATH_CHARS);
    if (length == 0 || length >= PATH_CHARS)
        return 0;
    return FullLongPath(path, out);
}

// The run up to its closing box; each way it can end is noted in `result`.
static void RunUninstaller(const wchar_t* title, RemovalResult* result)
{
    wchar_t ownPath[PATH_CHARS];
    wchar_t programFiles[PATH_CHARS];
    UninstallRequest request;
    if (!GetOwnPath(ownPath) || !GetShellFolder(CSIDL_PROGRAM_FILES, programFiles) ||
        !CheckCommandLine(GetCommandLineW(), ownPath, programFiles, &request))
    {
        result->outcome = OutcomeBadArguments;
        return;
    }
    if (request.phase == CopyPhase)
    {
        HoldOwnFolder(ownPath);
        // Only a setup that started in the moment between the two phases can hold it.
        if (!TakeRunLock(COPY_LOCK_WAIT))
        {
            result->outcome = OutcomeBusy;
            EndInstalledPhase(&request, UninstallExitCode(result));
            ScheduleOwnRemoval(ownPath);
            return;
        }
        RemoveProduct(&request, ownPath, result);
        return;
    }
    // Held from the question on: no setup starts while the user decides, nor while this
    // removes in place; handed to the copy once it runs.
    if (!TakeRunLock(0))
    {
        result->outcome = OutcomeBusy;
        return;
    }
    // What an earlier run that was ended by force left.
    SweepLeftoverFolders();
    if (ProductIsRunning())
    {
        result->outcome = OutcomeProductRunning;
        return;
    }
    if (ShowMessage(IDS_U_CONFIRM, title, MB_YESNO | MB_ICONQUESTION) != IDYES)
    {
        result->outcome = OutcomeDeclined;
        return;
    }
    // The copy ends this process with the result; this returns only when it could not.
    if (HandOverToCopy(&request, ownPath, result))
        return;
    // No copy could be started: removed from here, this file waits for the restart.
    RemoveProduct(&request, ownPath, result);
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    HardenDllSearchPath();
    wchar_t title[TITLE_CHARS];
    ComposeProductTitle(title);
    RemovalResult result;
    ZeroMemory(&result, sizeof(result));
    RunUninstaller(title, &result);
    // The removal is over: a setup may start while the closing box shows.
    ReleaseRunLock();
    ShowClosingBox(&result, title);
    return UninstallExitCode(&result);
}
