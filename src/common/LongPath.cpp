// src/common/LongPath.cpp: paths compared as the names they stand for, not as text: a
// short name, a "." segment or a doubled backslash name the same file.
#include "common/LongPath.h"

#include "common/Constants.h"
#include "common/Strings.h"

#include <wchar.h>

int FullLongPath(const wchar_t* path, wchar_t* out)
{
    out[0] = L'\0';
    wchar_t full[PATH_CHARS];
    DWORD length = GetFullPathNameW(path, PATH_CHARS, full, NULL);
    if (length == 0 || length >= PATH_CHARS)
        return 0;
    // Only what exists has a long form; the rest stays as written.
    length = GetLongPathNameW(full, out, PATH_CHARS);
    if (length == 0 || length >= PATH_CHARS)
        return CopyBounded(out, PATH_CHARS, full);
    return 1;
}

int SamePath(const wchar_t* a, const wchar_t* b)
{
    wchar_t longA[PATH_CHARS];
    wchar_t longB[PATH_CHARS];
    return FullLongPath(a, longA) && FullLongPath(b, longB) && _wcsicmp(longA, longB) == 0;
}
