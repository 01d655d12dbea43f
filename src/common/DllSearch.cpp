// src/common/DllSearch.cpp: a setup runs from download folders and the uninstaller
// from TEMP, where a DLL can be dropped beside them, so the search path is cut down
// before anything is loaded.
#include "common/LateBound.h"
#include "common/Owned.h"
#include "common/System.h"

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

static int IsWindowsVista()
{
    return IsWindowsVersionAtLeast(6, 0) && !IsWindowsVersionAtLeast(6, 1);
}

// System DLLs that system code itself loads later by bare name. Loaded first by full
// path, they are found already loaded when that happens, so a copy beside the program
// is never taken. comctl32 is not among them: its version 6 comes from the manifest's
// side-by-side assembly. Beside each, the call of ours that pulls it in.
static const wchar_t* const LazilyLoadedDlls[] = {
    L"uxtheme.dll",   // comctl32 6 drawing the wizard's themed controls (XP on)
    L"userenv.dll",   // shell32's SHGetFolderPathW: the user's profile folders
    L"setupapi.dll",  // no call of ours known; a DLL setups are known to have loaded so
    L"apphelp.dll",   // CreateProcessW's compatibility check (the uninstaller's hand-over)
    L"propsys.dll",   // shell32's shell link object under CoCreateInstance (Vista on)
    L"dwmapi.dll",    // uxtheme and the dialog manager creating the wizard (Vista on)
    L"cryptbase.dll", // advapi32's SystemFunction036 in FillRandom (Vista, 7)
    L"oleacc.dll",    // comctl32 answering WM_GETOBJECT for an accessibility client
    L"clbcatq.dll",   // ole32's CoCreateInstance: the shell link class in the COM catalogue
    L"version.dll",   // shell32 and apphelp reading version resources
    L"ntmarta.dll",   // advapi32's GetSecurityInfo in the user-access checks
    L"profapi.dll",   // userenv's profile look-ups behind SHGetFolderPathW (7 on)
    L"sspicli.dll",   // no call of ours known; a DLL setups are known to have loaded so
    L"cryptsp.dll",   // advapi32's CryptAcquireContextW (FillRandom without RtlGenRandom)
    L"rsaenh.dll",    // CryptAcquireContextW's base provider, PROV_RSA_FULL (Windows 2000)
};

// Each is kept loaded for the life of the process; one a system lacks is simply not there.
static void PreloadSystemDlls()
{
    UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    for (size_t i = 0; i < sizeof LazilyLoadedDlls / sizeof LazilyLoadedDlls[0]; ++i)
        OwnedModule(LoadSystemLibrary(LazilyLoadedDlls[i])).Release();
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
