// src/common/LateBound.h: the system functions the programs resolve at run time, because
// Windows 2000 lacks them or because the SDK declares no import for them (ntdll's native
// calls). Every one is named in one table (LateBound.cpp), with the module it comes
// from, the first Windows that has it and what the program does without it; the typed
// accessors below are the only way to them. Each answers NULL where the function is
// missing, and every caller has its way on without it.
#pragma once

#include <windows.h>

#include "common/NtFile.h"

enum LateBoundFunction
{
    BoundSetDllDirectoryW,
    BoundSetDefaultDllDirectories,
    BoundGetFinalPathNameByHandleW,
    BoundRtlGetVersion,
    BoundRtlUpcaseUnicodeChar,
    BoundNtCreateFile,
    BoundNtQueryInformationFile,
    BoundNtSetInformationFile,
    BoundNtDeleteKey,
    BoundRtlGenRandom,
    BoundEnableThemeDialogTexture,
    BoundSHGetKnownFolderPath,
    BoundFunctionCount
};

// The function's address, or NULL where the system has none.
FARPROC LateBoundProcedure(LateBoundFunction function);

typedef BOOL(WINAPI* SetDllDirectoryWProc)(LPCWSTR);
typedef BOOL(WINAPI* SetDefaultDllDirectoriesProc)(DWORD);
typedef DWORD(WINAPI* GetFinalPathNameByHandleWProc)(HANDLE file, LPWSTR path, DWORD count,
                                                     DWORD flags);
typedef LONG(WINAPI* RtlGetVersionProc)(OSVERSIONINFOW*);
typedef WCHAR(NTAPI* RtlUpcaseUnicodeCharProc)(WCHAR);
typedef NtStatus(WINAPI* NtDeleteKeyProc)(HANDLE key);
typedef BOOLEAN(WINAPI* RtlGenRandomProc)(void*, ULONG);
typedef HRESULT(WINAPI* EnableThemeDialogTextureProc)(HWND, DWORD);
typedef HRESULT(WINAPI* SHGetKnownFolderPathProc)(const GUID& id, DWORD flags, HANDLE token,
                                                  PWSTR* path);

template <typename Procedure> Procedure LateBound(LateBoundFunction function)
{
    return reinterpret_cast<Procedure>(reinterpret_cast<void*>(LateBoundProcedure(function)));
}

// Late<Name>(): the function of that name as its own type, or NULL.
#define LATE_BOUND_ACCESSOR(name)                                                                  \
    inline name##Proc Late##name()                                                                 \
    {                                                                                              \
        return LateBound<name##Proc>(Bound##name);                                                 \
    }
LATE_BOUND_ACCESSOR(SetDllDirectoryW)
LATE_BOUND_ACCESSOR(SetDefaultDllDirectories)
LATE_BOUND_ACCESSOR(GetFinalPathNameByHandleW)
LATE_BOUND_ACCESSOR(RtlGetVersion)
LATE_BOUND_ACCESSOR(RtlUpcaseUnicodeChar)
LATE_BOUND_ACCESSOR(NtCreateFile)
LATE_BOUND_ACCESSOR(NtQueryInformationFile)
LATE_BOUND_ACCESSOR(NtSetInformationFile)
LATE_BOUND_ACCESSOR(NtDeleteKey)
LATE_BOUND_ACCESSOR(RtlGenRandom)
LATE_BOUND_ACCESSOR(EnableThemeDialogTexture)
LATE_BOUND_ACCESSOR(SHGetKnownFolderPath)
#undef LATE_BOUND_ACCESSOR
