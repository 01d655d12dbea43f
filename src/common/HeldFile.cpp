// src/common/HeldFile.cpp: a file in a folder the user controls (a shortcut on the
// desktop or in the Start menu), reached through one handle that follows no link, and
// its whole content moved between that handle and a memory stream.
#include "common/Common.h"

#include <wchar.h>

// A shortcut is small; anything larger is no shortcut of ours.
#define HELD_FILE_MAX_BYTES (64 * 1024)

typedef DWORD(WINAPI* GetFinalPathFunction)(HANDLE file, LPWSTR path, DWORD count, DWORD flags);

// The final path without the "\\?\" or "\\?\UNC\" prefix, compared as the file
// system compares names.
static int FinalPathIs(HANDLE file, const wchar_t* path)
{
    GetFinalPathFunction getFinalPath = reinterpret_cast<GetFinalPathFunction>(
        reinterpret_cast<void*>(SystemProcedure(L"kernel32.dll", "GetFinalPathNameByHandleW")));
    if (getFinalPath == NULL)
        return 1; // before Vista: no elevation boundary to guard
    wchar_t final[PATH_CHARS + 8];
    DWORD length = getFinalPath(file, final, PATH_CHARS + 8, 0);
    if (length == 0 || length >= PATH_CHARS + 8)
        return 0;
    const wchar_t* plain = final;
    wchar_t unc[PATH_CHARS + 8];
    if (wcsncmp(final, L"\\\\?\\UNC\\", 8) == 0)
    {
        if (!CopyBounded(unc, PATH_CHARS + 8, L"\\\\") ||
            !AppendBounded(unc, PATH_CHARS + 8, final + 8))
            return 0;
        plain = unc;
    }
    else if (wcsncmp(final, L"\\\\?\\", 4) == 0)
    {
        plain = final + 4;
    }
    return _wcsicmp(plain, path) == 0;
}

static int IsPlainFile(HANDLE file, const wchar_t* path)
{
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file, &information))
        return 0;
    if (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))
        return 0;
    // A second name would let this write or delete reach a file of someone else's.
    if (information.nNumberOfLinks != 1)
        return 0;
    return information.nFileSizeHigh == 0 && information.nFileSizeLow <= HELD_FILE_MAX_BYTES &&
           FinalPathIs(file, path);
}

static HANDLE OpenNotFollowing(const wchar_t* path, DWORD access, DWORD disposition)
{
    // Shared for reading only: while held, nobody writes, renames or deletes it.
    return CreateFileW(path, access | DELETE | GENERIC_READ, FILE_SHARE_READ, NULL, disposition,
                       FILE_FLAG_OPEN_REPARSE_POINT, NULL);
}

HeldFileState OpenHeldFile(const wchar_t* path, DWORD access, DWORD disposition, HANDLE* file,
                           int* created)
{
    *file = INVALID_HANDLE_VALUE;
    if (created != NULL)
        *created = 0;
    HANDLE opened = OpenNotFollowing(path, access, OPEN_EXISTING);
    DWORD error = GetLastError();
    int isNew = 0;
    if (opened == INVALID_HANDLE_VALUE && disposition == OPEN_ALWAYS &&
        (error == ERROR_FILE_NOT_FOUND))
    {
        // Made only where no entry is, so that a link which leads nowhere yet is not
        // followed to make its target.
        opened = OpenNotFollowing(path, access, CREATE_NEW);
        error = GetLastError();
        if (opened == INVALID_HANDLE_VALUE &&
            (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS))
            return HeldFileRefused;
        isNew = opened != INVALID_HANDLE_VALUE;
    }
    if (opened == INVALID_HANDLE_VALUE)
    {
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return HeldFileMissing;
        return HeldFileFailed;
    }
    if (!IsPlainFile(opened, path))
    {
        // What this call made elsewhere goes again; what was there stays untouched.
        if (isNew)
            DeleteThroughHandle(opened);
        CloseHandle(opened);
        return HeldFileRefused;
    }
    if (created != NULL)
        *created = isNew;
    *file = opened;
    return HeldFileOpened;
}

IStream* ReadHeldFile(HANDLE file)
{
    DWORD size = GetFileSize(file, NULL);
    if (size == INVALID_FILE_SIZE || size > HELD_FILE_MAX_BYTES ||
        SetFilePointer(file, 0, NULL, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        return NULL;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size != 0 ? size : 1);
    if (memory == NULL)
        return NULL;
    void* bytes = GlobalLock(memory);
    DWORD read = 0;
    BOOL complete = bytes != NULL && ReadFile(file, bytes, size, &read, NULL) && read == size;
    if (bytes != NULL)
        GlobalUnlock(memory);
    IStream* stream = NULL;
    if (!complete || CreateStreamOnHGlobal(memory, TRUE, &stream) != S_OK)
    {
        GlobalFree(memory);
        return NULL;
    }
    ULARGE_INTEGER length;
    length.QuadPart = size;
    stream->SetSize(length); // the block may be larger than the file
    return stream;
}

int WriteHeldFile(HANDLE file, IStream* stream)
{
    STATSTG status;
    HGLOBAL memory = NULL;
    if (stream->Stat(&status, STATFLAG_NONAME) != S_OK ||
        status.cbSize.QuadPart > HELD_FILE_MAX_BYTES ||
        GetHGlobalFromStream(stream, &memory) != S_OK)
        return 0;
    DWORD size = (DWORD)status.cbSize.QuadPart;
    const void* bytes = GlobalLock(memory);
    if (bytes == NULL)
        return 0;
    DWORD written = 0;
    int result = SetFilePointer(file, 0, NULL, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
                 WriteFile(file, bytes, size, &written, NULL) && written == size &&
                 SetEndOfFile(file);
    GlobalUnlock(memory);
    return result;
}
