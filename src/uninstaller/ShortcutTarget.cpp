// src/uninstaller/ShortcutTarget.cpp: the target a shortcut names, read from the
// file's own bytes. The user wrote those bytes: this elevated process hands them to no
// shell object, it only looks for the one local path the setup's shortcut names.
#include "uninstaller/Removal.h"

#include "common/Constants.h"
#include "common/LateBound.h"
#include "common/Owned.h"
#include "common/ShellLinkFormat.h"

#include <shlobj.h>
#include <wchar.h>

// The setup's shortcut is a few hundred bytes; anything this large is not it.
#define SHORTCUT_MAX_BYTES (64 * 1024)

// The link object writes an ANSI-only path in the system's ANSI code page. A byte that
// code page cannot take becomes its default character, which no file name holds.
static size_t DecodeAnsiPath(const char* ansi, size_t length, uint16_t* out, size_t count)
{
    wchar_t wide[PATH_CHARS];
    if (length > PATH_CHARS)
        return 0;
    int room = count < PATH_CHARS ? (int)count : PATH_CHARS;
    int written = MultiByteToWideChar(CP_ACP, 0, ansi, (int)length, wide, room);
    if (written <= 0)
        return 0;
    for (int i = 0; i < written; ++i)
        out[i] = (uint16_t)wide[i];
    return (size_t)written;
}

static size_t CopyFolderPath(const wchar_t* path, uint16_t* out, size_t count)
{
    size_t length = wcslen(path);
    if (length == 0 || length > count)
        return 0;
    for (size_t i = 0; i < length; ++i)
        out[i] = (uint16_t)path[i];
    return length;
}

// Where a known folder (Vista on) or a special folder lies now, as the shell finds it
// when it opens a link anchored there.
static size_t ResolveLinkFolder(const unsigned char* knownId, uint32_t specialId, uint16_t* out,
                                size_t count)
{
    if (knownId == NULL)
    {
        wchar_t path[PATH_CHARS];
        if (specialId > 0xFF ||
            SHGetFolderPathW(NULL, (int)specialId, NULL, SHGFP_TYPE_CURRENT, path) != S_OK)
            return 0;
        return CopyFolderPath(path, out, count);
    }
    SHGetKnownFolderPathProc getKnownFolderPath = LateSHGetKnownFolderPath();
    GUID id;
    wchar_t* path = NULL;
    if (getKnownFolderPath == NULL)
        return 0;
    CopyMemory(&id, knownId, sizeof(id));
    HRESULT found = getKnownFolderPath(id, 0, NULL, &path);
    OwnedTaskMemory held(path);
    if (found != S_OK || path == NULL)
        return 0;
    return CopyFolderPath(path, out, count);
}

int ReadShortcutTarget(HANDLE linkFile, wchar_t* target)
{
    target[0] = L'\0';
    DWORD high = 0;
    DWORD size = GetFileSize(linkFile, &high);
    if (high != 0 || size > SHORTCUT_MAX_BYTES ||
        SetFilePointer(linkFile, 0, NULL, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        return 0;
    uint16_t path[PATH_CHARS];
    size_t length = 0;
    {
        OwnedHeapBlock block(HeapAlloc(GetProcessHeap(), 0, size != 0 ? size : 1));
        if (!block.IsHeld())
            return 0;
        unsigned char* bytes = (unsigned char*)block.Get();
        DWORD read = 0;
        if (ReadFile(linkFile, bytes, size, &read, NULL) && read == size)
            length = ParseShellLinkTarget(bytes, size, DecodeAnsiPath, ResolveLinkFolder, path,
                                          PATH_CHARS);
    }
    for (size_t i = 0; i < length; ++i)
        target[i] = (wchar_t)path[i];
    target[length] = L'\0';
    return length != 0;
}
