// src/common/LongPath.h: paths compared as the files they name.
#pragma once

#include <windows.h>

// A path in full, long form (GetFullPathNameW, then GetLongPathNameW where it exists),
// into PATH_CHARS; and whether two paths name the same file in that form.
int FullLongPath(const wchar_t* path, wchar_t* out);
int SamePath(const wchar_t* a, const wchar_t* b);
