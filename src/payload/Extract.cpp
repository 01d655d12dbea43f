// src/payload/Extract.cpp: the work folder, ExtractModule, ExtractPayload, RemoveWorkFolder.
#include "payload/Payload.h"

#include <stdio.h>

#include "common/Common.h"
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
    for (int i = 0; PayloadFileNames[i] != NULL; ++i)
    {
        if (!ExtractModule(PayloadFileNames[i], PayloadResourceNames[i]))
            return 0;
        wchar_t path[PATH_CHARS];
        if (!JoinPath(path, PATH_CHARS, WorkFolder, PayloadFileNames[i]))
            return 0;
        if (!DecodeFileInPlace(path, path))
            return 0;
    }
    return 1;
}

static int ModulePath(wchar_t* path, const wchar_t* fileName)
{
    size_t length = wcslen(WorkFolder);
    if (length > 0 && WorkFolder[length - 1] == L'\\')
        return CopyBounded(path, PATH_CHARS, WorkFolder) &&
               AppendBounded(path, PATH_CHARS, fileName);
    return JoinPath(path, PATH_CHARS, WorkFolder, fileName);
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
    const void* bytes = loaded != NULL ? LockResource(loaded) : NULL;
    if (bytes == NULL)
        return 0;

    wchar_t path[PATH_CHARS];
    if (!ModulePath(path, fileName))
        return 0;
    FILE* file = _wfopen(path, L"wb");
    if (file == NULL)
        return 0;
    // Unbuffered: the one fwrite goes straight from the loaded image to the file,
    // and a failing write shows in its result, not only at fclose.
    setvbuf(file, NULL, _IONBF, 0);
    size_t written = fwrite(bytes, size, 1, file);
    int closed = fclose(file) == 0;
    if (written != 1 || !closed)
    {
        DeleteFileW(path);
        return 0;
    }
    return 1;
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
