// src/common/System.h: system DLLs loaded safely, the version, randomness, the
// DLL search path.
#pragma once

#include <windows.h>

// Loads a DLL from the system folder by its full path, never through the search path.
HMODULE LoadSystemLibrary(const wchar_t* name);
// A function of a system DLL that every process has loaded (kernel32, ntdll), for what
// older systems lack; NULL where it is missing. The programs name such functions in
// LateBound.h's table and reach them through its accessors.
FARPROC SystemProcedure(const wchar_t* module, const char* name);

// Whether the system's version is at least major.minor, as the system itself knows it
// (RtlGetVersion), which no compatibility layer of the user's changes.
int IsWindowsVersionAtLeast(DWORD major, DWORD minor);
// Fills `out` with `size` bytes of the system's random source; 0 when it has none.
int FillRandom(void* out, ULONG size);
// Takes the current folder and other planted places out of the DLL search path;
// the first thing each program does.
void HardenDllSearchPath();
