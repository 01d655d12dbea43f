// src/common/Strings.h: bounded strings and paths, the one way text is built.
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
// The folder part of `path` (PATH_CHARS): without its last backslash and name, but a
// drive's root keeps its backslash ("C:\"). 0, with `out` emptied, when the path names
// no folder.
int ParentFolder(const wchar_t* path, wchar_t* out);
// printf-style formatting with the Windows runtime's rules (%s takes a wide
// string), bounded to `count` characters.
int FormatBounded(wchar_t* out, size_t count, const wchar_t* format, ...);
