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

template <typename Procedure> Procedure LateBound(LateBoundFunction function)
{
    return reinterpret_cast<Procedure>(reinterpret_cast<void*>(LateBoundProcedure(function)));
}

inline SetDllDirectoryWProc LateSetDllDirectoryW()
{
    return LateBound<SetDllDirectoryWProc>(BoundSetDllDirectoryW);
}
inline SetDefaultDllDirectoriesProc LateSetDefaultDllDirectories()
{
    return LateBound<SetDefaultDllDirectoriesProc>(BoundSetDefaultDllDirectories);
}
inline GetFinalPathNameByHandleWProc LateGetFinalPathNameByHandleW()
{
    return LateBound<GetFinalPathNameByHandleWProc>(BoundGetFinalPathNameByHandleW);
}
inline RtlGetVersionProc LateRtlGetVersion()
{
    return LateBound<RtlGetVersionProc>(BoundRtlGetVersion);
}
inline RtlUpcaseUnicodeCharProc LateRtlUpcaseUnicodeChar()
{
    return LateBound<RtlUpcaseUnicodeCharProc>(BoundRtlUpcaseUnicodeChar);
}
inline NtCreateFileProc LateNtCreateFile()
{
    return LateBound<NtCreateFileProc>(BoundNtCreateFile);
}
inline NtQueryInformationFileProc LateNtQueryInformationFile()
{
    return LateBound<NtQueryInformationFileProc>(BoundNtQueryInformationFile);
}
inline NtSetInformationFileProc LateNtSetInformationFile()
{
    return LateBound<NtSetInformationFileProc>(BoundNtSetInformationFile);
}
inline NtDeleteKeyProc LateNtDeleteKey()
{
    return LateBound<NtDeleteKeyProc>(BoundNtDeleteKey);
}
inline RtlGenRandomProc LateRtlGenRandom()
{
    return LateBound<RtlGenRandomProc>(BoundRtlGenRandom);
}
inline EnableThemeDialogTextureProc LateEnableThemeDialogTexture()
{
    return LateBound<EnableThemeDialogTextureProc>(BoundEnableThemeDialogTexture);
}
