// src/payload/Extract.cpp: the work folder, ExtractModule, ExtractPayload, RemoveWorkFolder.
#include "payload/Payload.h"

#include "common/Constants.h"
#include "common/Owned.h"
#include "common/Strings.h"
#include "common/Product.h"
#include "common/guard/PinnedFolder.h"
#include "common/guard/Protection.h"
#include "startup/SetupState.h"

// Every item's path must fit in its buffer: a path that would be cut is refused
// before anything is created.
static int ItemPathsFit(const wchar_t* folder)
{
    wchar_t path[PATH_CHARS];
    for (int i = 0; PayloadFileNames[i] != NULL; ++i)
        if (!JoinPath(path, PATH_CHARS, folder, PayloadFileNames[i]))
            return 0;
    return 1;
}

// Held from its creation until RemoveWorkFolder: nobody can swap the folder while
// the wizard reads from it and the worker copies from it.
static PinnedFolder WorkFolderPin = {{0}, INVALID_HANDLE_VALUE};

// A fresh folder of the program's own, never one that existed before.
static int CreateWorkFolder()
{
    ReleasePinnedFolder(&WorkFolderPin);
    WorkFolder[0] = L'\0';
    if (!CreatePinnedFolder(L"cvn", &WorkFolderPin))
        return 0;
    if (!ItemPathsFit(WorkFolderPin.path))
    {
        RemovePinnedFolder(&WorkFolderPin);
        return 0;
    }
    return CopyBounded(WorkFolder, PATH_CHARS, WorkFolderPin.path);
}

int ExtractPayload()
{
    if (!CreateWorkFolder())
        return 0;
    int extracted = 1;
    for (int i = 0; extracted && PayloadFileNames[i] != NULL; ++i)
    {
        wchar_t path[PATH_CHARS];
        extracted = ExtractModule(PayloadFileNames[i], PayloadResourceNames[i]) &&
                    JoinPath(path, PATH_CHARS, WorkFolder, PayloadFileNames[i]) &&
                    DecodeFileInPlace(path, path);
    }
    // What a failed run made goes with it: nothing of it stays in the shared Temp.
    if (!extracted)
        RemoveWorkFolder();
    return extracted;
}

static int ModulePath(wchar_t* path, const wchar_t* fileName)
{
    size_t length = wcslen(WorkFolder);
    if (length > 0 && WorkFolder[length - 1] == L'\\')
        return CopyBounded(path, PATH_CHARS, WorkFolder) &&
               AppendBounded(path, PATH_CHARS, fileName);
    return JoinPath(path, PATH_CHARS, WorkFolder, fileName);
}

// Writes the bytes to a file this call creates new, with the given protection: a
// file that already stands there, planted or not, is never taken over.
static int WriteNewFile(const wchar_t* path, const BYTE* bytes, DWORD size,
                        SECURITY_ATTRIBUTES* protection)
{
    OwnedHandle file(CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, protection, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, NULL));
    if (!file.IsHeld())
        return 0;
    // Straight from the loaded image to the file.
    DWORD done = 0;
    while (done < size)
    {
        DWORD put = 0;
        if (!WriteFile(file.Get(), bytes + done, size - done, &put, NULL) || put == 0)
            break;
        done += put;
    }
    int closed = CloseNow(&file);
    if (done != size || !closed)
    {
        DeleteFileW(path);
        return 0;
    }
    return 1;
}

int ExtractModule(const wchar_t* fileName, const wchar_t* resourceName)
{
    HRSRC resource = FindResourceW(NULL, resourceName, L"MODULE");
    if (resource == NULL)
        return 0;
    DWORD size = SizeofResource(NULL, resource);
    if (size == 0)
        return 0; // an empty resource counts as missing
    HGLOBAL loaded = LoadResource(NULL, resource);
    const BYTE* bytes = loaded != NULL ? static_cast<const BYTE*>(LockResource(loaded)) : NULL;
    if (bytes == NULL)
        return 0;

    wchar_t path[PATH_CHARS];
    if (!ModulePath(path, fileName))
        return 0;
    // Elevated: owner Administrators, and only Administrators and SYSTEM write, from
    // the creating call on; the folder's pin alone would stop renames, not writes.
    HeldProtection protection;
    if (!protection.Acquire(0))
        return 0;
    return WriteNewFile(path, bytes, size, protection.Use());
}

void RemoveWorkFolder()
{
    wchar_t path[PATH_CHARS];
    int emptied = 1;
    for (int i = 0; PayloadFileNames[i] != NULL; ++i)
        if (JoinPath(path, PATH_CHARS, WorkFolder, PayloadFileNames[i]) && !DeleteFileW(path) &&
            GetLastError() != ERROR_FILE_NOT_FOUND)
            emptied = 0;
    // A file held elsewhere keeps the folder, and the folder stays held with it.
    if (emptied)
        RemovePinnedFolder(&WorkFolderPin);
}
