// src/common/guard/PinnedFolder.cpp: the folders an elevated program makes for itself (the
// setup's work folder, the uninstaller's copy). A folder that is created and then
// opened by name can be swapped in between, and one that is not held open can be
// renamed away by whoever may delete entries of its parent; so the folder is created
// and opened in one call, and the handle, which shares no delete access, is kept.
#include "common/guard/PinnedFolder.h"

#include "common/LateBound.h"
#include "common/Owned.h"
#include "common/Strings.h"
#include "common/System.h"
#include "common/guard/Protection.h"

namespace
{

// Creates `path` as a new folder and opens it in the same call; the status tells a
// name already taken from other failures.
NtStatus CreateAndOpenFolder(const wchar_t* path, SECURITY_ATTRIBUTES* protection, HANDLE* out)
{
    *out = INVALID_HANDLE_VALUE;
    wchar_t ntPath[PATH_CHARS + 8];
    if (!ComposeNtPath(ntPath, PATH_CHARS + 8, path))
        return StatusUnsuccessful;
    // Read and write sharing only: a rename or delete by anyone else, which needs
    // delete access, fails for as long as this handle is open. It asks no delete
    // access itself, so that others may still list the folder without sharing it.
    NtOpenRequest request = {NULL,
                             ntPath,
                             FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES |
                                 SYNCHRONIZE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE,
                             FileCreateDisposition,
                             FileDirectoryFile,
                             protection != NULL ? protection->lpSecurityDescriptor : NULL,
                             NULL};
    return OpenNtFile(&request, out);
}

// <base>\<prefix><32 hexadecimal digits>.tmp from 128 fresh random bits: a name nobody
// can foresee, so nobody can take all the names there could be beforehand.
int ComposeRandomName(wchar_t* path, const wchar_t* base, const wchar_t* prefix)
{
    BYTE bits[16];
    if (!FillRandom(bits, sizeof bits))
        return 0;
    static const wchar_t digits[] = L"0123456789ABCDEF";
    wchar_t hex[2 * sizeof bits + 1];
    for (size_t i = 0; i < sizeof bits; ++i)
    {
        hex[2 * i] = digits[bits[i] >> 4];
        hex[2 * i + 1] = digits[bits[i] & 0xF];
    }
    hex[2 * sizeof bits] = L'\0';
    wchar_t name[PATH_CHARS];
    return CopyBounded(name, PATH_CHARS, prefix) && AppendBounded(name, PATH_CHARS, hex) &&
           AppendBounded(name, PATH_CHARS, L".tmp") && JoinPath(path, PATH_CHARS, base, name);
}

} // namespace

int GetProgramTempFolder(wchar_t* out)
{
    out[0] = L'\0';
    if (ProcessRunsElevated())
    {
        // The system's own Windows folder, also under Terminal Services, where
        // GetWindowsDirectoryW may answer a folder of the user's.
        wchar_t windows[PATH_CHARS];
        UINT length = GetSystemWindowsDirectoryW(windows, PATH_CHARS);
        if (length == 0 || length >= PATH_CHARS)
            return 0;
        if (windows[length - 1] == L'\\')
            windows[length - 1] = L'\0';
        return JoinPath(out, PATH_CHARS, windows, L"Temp");
    }
    DWORD length = GetTempPathW(PATH_CHARS, out);
    // 260 or more is the size the folder would need: it did not fit.
    if (length == 0 || length >= PATH_CHARS)
    {
        out[0] = L'\0';
        return 0;
    }
    if (length > 3 && out[length - 1] == L'\\')
        out[length - 1] = L'\0';
    return 1;
}

int CreatePinnedFolder(const wchar_t* prefix, PinnedFolder* folder)
{
    folder->path[0] = L'\0';
    folder->handle = INVALID_HANDLE_VALUE;
    wchar_t base[PATH_CHARS];
    if (!GetProgramTempFolder(base))
        return 0;
    HeldProtection protection;
    if (!protection.Acquire(1))
        return 0;
    int made = 0;
    for (int attempt = 0; attempt < PINNED_FOLDER_TRIES && !made; ++attempt)
    {
        wchar_t path[PATH_CHARS];
        if (!ComposeRandomName(path, base, prefix))
            break;
        OwnedHandle handle;
        NtStatus status = CreateAndOpenFolder(path, protection.Use(), handle.Receive());
        if (status == StatusObjectNameCollision)
            continue; // taken, perhaps planted: never reused
        if (status < 0)
            break;
        if (!CopyBounded(folder->path, PATH_CHARS, path))
        {
            handle.Reset(NULL);
            RemoveDirectoryW(path);
            break;
        }
        folder->handle = handle.Release();
        made = 1;
    }
    return made;
}

int RemovePinnedFolder(PinnedFolder* folder)
{
    if (folder->handle == INVALID_HANDLE_VALUE)
        return 0;
    // The handle goes just before the folder: nothing can be put in its place between.
    ReleasePinnedFolder(folder);
    int removed = RemoveDirectoryW(folder->path) != 0;
    folder->path[0] = L'\0';
    return removed;
}

void ReleasePinnedFolder(PinnedFolder* folder)
{
    OwnedHandle held(folder->handle);
    folder->handle = INVALID_HANDLE_VALUE;
}
