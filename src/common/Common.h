// src/common/Common.h: helpers every subsystem shares.
#pragma once

#include <windows.h>
#include <stddef.h>

#include "common/Constants.h"

// Bounded string building. Each returns nonzero when the whole result fits in
// `count` characters (terminating null included) and 0 otherwise; a result that
// would not fit is never cut short: the buffer is left empty instead.
int CopyBounded(wchar_t* out, size_t count, const wchar_t* text);
int AppendBounded(wchar_t* out, size_t count, const wchar_t* text);
// `folder` + "\" + `name`, the one way paths are joined.
int JoinPath(wchar_t* out, size_t count, const wchar_t* folder, const wchar_t* name);
// printf-style formatting with the Windows runtime's rules (%s takes a wide
// string), bounded to `count` characters.
int FormatBounded(wchar_t* out, size_t count, const wchar_t* format, ...);

// Loads a DLL from the system folder by its full path, never through the search path.
HMODULE LoadSystemLibrary(const wchar_t* name);

// Whether the system's version is at least major.minor (GetVersionExW).
int IsWindowsVersionAtLeast(DWORD major, DWORD minor);
