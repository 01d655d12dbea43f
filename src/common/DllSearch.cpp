// src/common/DllSearch.cpp: a setup runs from download folders and the uninstaller
// from TEMP, where a DLL can be dropped beside them, so the search path is cut down
// before anything is loaded.
#include "common/Common.h"

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

typedef BOOL(WINAPI* SetDllDirectoryWProc)(LPCWSTR);
typedef BOOL(WINAPI* SetDefaultDllDirectoriesProc)(DWORD);

static FARPROC KernelProc(const char* name)
{
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel != NULL ? GetProcAddress(kernel, name) : NULL;
}

static int IsWindowsVista()
{
    return IsWindowsVersionAtLeast(6, 0) && !IsWindowsVersionAtLeast(6, 1);
}

void HardenDllSearchPath()
{
    // XP SP1 on: the current folder leaves the search path.
    SetDllDirectoryWProc setDllDirectory = reinterpret_cast<SetDllDirectoryWProc>(
        reinterpret_cast<void*>(KernelProc("SetDllDirectoryW")));
    if (setDllDirectory != NULL)
        setDllDirectory(L"");

    // Windows 7 with KB2533623 on: only the system folder is searched. On Vista it
    // keeps the shell link object from being created, so it is left out there.
    SetDefaultDllDirectoriesProc setDefault = reinterpret_cast<SetDefaultDllDirectoriesProc>(
        reinterpret_cast<void*>(KernelProc("SetDefaultDllDirectories")));
    if (setDefault != NULL && !IsWindowsVista())
        setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
}
