// src/common/Strings.cpp: bounded copies, appends and path joins.
#include "common/Strings.h"

#include <stdarg.h>
#include <stdio.h>
#include <wchar.h>

int CopyBounded(wchar_t* out, size_t count, const wchar_t* text)
{
    if (count == 0)
        return 0;
    size_t length = wcslen(text);
    if (length >= count)
    {
        out[0] = L'\0';
        return 0;
    }
    wmemcpy(out, text, length + 1);
    return 1;
}

int AppendBounded(wchar_t* out, size_t count, const wchar_t* text)
{
    size_t used = wcsnlen(out, count);
    size_t length = wcslen(text);
    if (used >= count || length >= count - used)
    {
        if (count != 0)
            out[0] = L'\0';
        return 0;
    }
    wmemcpy(out + used, text, length + 1);
    return 1;
}

int JoinPath(wchar_t* out, size_t count, const wchar_t* folder, const wchar_t* name)
{
    size_t folderLength = wcslen(folder);
    size_t nameLength = wcslen(name);
    // folder, backslash, name and the terminating null
    if (count == 0 || folderLength + 1 + nameLength + 1 > count)
    {
        if (count != 0)
            out[0] = L'\0';
        return 0;
    }
    wmemcpy(out, folder, folderLength);
    out[folderLength] = L'\\';
    wmemcpy(out + folderLength + 1, name, nameLength + 1);
    return 1;
}

int FormatBounded(wchar_t* out, size_t count, const wchar_t* format, ...)
{
    if (count == 0)
        return 0;
    // The runtime's own _vsnwprintf (present since Windows 2000, unlike the *_s
    // forms): it returns a negative count, or exactly `count` without a
    // terminating null, when the text does not fit.
    va_list arguments;
    va_start(arguments, format);
    int written = _vsnwprintf(out, count, format, arguments);
    va_end(arguments);
    if (written < 0 || static_cast<size_t>(written) >= count)
    {
        out[0] = L'\0';
        return 0;
    }
    return 1;
}

int ParentFolder(const wchar_t* path, wchar_t* out)
{
    if (!CopyBounded(out, PATH_CHARS, path))
        return 0;
    wchar_t* last = wcsrchr(out, L'\\');
    if (last == NULL || last == out)
    {
        out[0] = L'\0';
        return 0;
    }
    last[last[-1] == L':' ? 1 : 0] = L'\0';
    return 1;
}
