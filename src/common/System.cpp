// src/common/System.cpp: loading system DLLs safely, version tests.
#include "common/System.h"

#include "common/LateBound.h"
#include "common/Constants.h"
#include "common/Strings.h"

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
    // ntdll's answer is the system's own: a compatibility layer, which the user may set
    // for any program, changes only what GetVersionExW says.
    RtlGetVersionProc getVersion = LateRtlGetVersion();
    if (getVersion == NULL || getVersion(&info) < 0)
    {
        // Windows 2000, whose ntdll has no RtlGetVersion for programs; nothing later lacks it.
        ZeroMemory(&info, sizeof(info));
        info.dwOSVersionInfoSize = sizeof(info);
        if (!GetVersionExW(&info))
            return 0;
    }
    return info.dwMajorVersion > major ||
           (info.dwMajorVersion == major && info.dwMinorVersion >= minor);
}
