// src/common/System.cpp: loading system DLLs safely, version tests.
#include "common/Common.h"

HMODULE LoadSystemLibrary(const wchar_t* name)
{
    wchar_t folder[PATH_CHARS];
    UINT length = GetSystemDirectoryW(folder, PATH_CHARS);
    if (length == 0 || length >= PATH_CHARS)
        return NULL;
    wchar_t path[PATH_CHARS];
    if (!JoinPath(path, PATH_CHARS, folder, name))
        return NULL;
    return LoadLibraryW(path);
}

FARPROC SystemProcedure(const wchar_t* module, const char* name)
{
    HMODULE loaded = GetModuleHandleW(module);
    return loaded != NULL ? GetProcAddress(loaded, name) : NULL;
}

int IsWindowsVersionAtLeast(DWORD major, DWORD minor)
{
    OSVERSIONINFOW info;
    ZeroMemory(&info, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(info);
    GetVersionExW(&info);
    return info.dwMajorVersion > major ||
           (info.dwMajorVersion == major && info.dwMinorVersion >= minor);
}
