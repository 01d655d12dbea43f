// src/common/DllSearch.cpp: a setup runs from download folders and the uninstaller
// from TEMP, where a DLL can be dropped beside them, so the search path is cut down
// before anything is loaded.
#include "common/LateBound.h"
#include "common/System.h"

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

static int IsWindowsVista()
{
    return IsWindowsVersionAtLeast(6, 0) && !IsWindowsVersionAtLeast(6, 1);
}

// System DLLs that system code itself loads later by bare name (the visual styles of
// the common controls, the shell, COM, security and version look-ups). Loaded first
// by full path, they are found already loaded when that happens, so a copy beside
// the program is never taken. comctl32 is not among them: its version 6 comes from
// the manifest's side-by-side assembly.
static const wchar_t* const LazilyLoadedDlls[] = {
    L"uxtheme.dll", L"userenv.dll",   L"setupapi.dll", L"apphelp.dll", L"propsys.dll",
    L"dwmapi.dll",  L"cryptbase.dll", L"oleacc.dll",   L"clbcatq.dll", L"version.dll",
    L"ntmarta.dll", L"profapi.dll",   L"sspicli.dll",  L"cryptsp.dll", L"rsaenh.dll",
};

// Held for the life of the process; one a system lacks is simply not there.
static void PreloadSystemDlls()
{
    UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    for (size_t i = 0; i < sizeof LazilyLoadedDlls / sizeof LazilyLoadedDlls[0]; ++i)
        LoadSystemLibrary(LazilyLoadedDlls[i]);
    SetErrorMode(oldMode);
}

void HardenDllSearchPath()
{
    // XP SP1 on: the current folder leaves the search path.
    SetDllDirectoryWProc setDllDirectory = LateSetDllDirectoryW();
    if (setDllDirectory != NULL)
        setDllDirectory(L"");

    // Windows 7 with KB2533623 on: only the system folder is searched. On Vista it
    // keeps the shell link object from being created, so it is left out there.
    SetDefaultDllDirectoriesProc setDefault = LateSetDefaultDllDirectories();
    if (setDefault != NULL && !IsWindowsVista() && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32))
        return;
    // Elsewhere the program's own folder stays first in the search order.
    PreloadSystemDlls();
}
