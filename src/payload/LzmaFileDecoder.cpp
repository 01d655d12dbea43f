// src/payload/LzmaFileDecoder.cpp: DecodeFileInPlace, the files around DecodeLzmaStream.
#include "payload/Payload.h"

#include <wchar.h>

#include "payload/LzmaStream.h"
#include "common/Common.h"
#include "startup/SetupState.h"

namespace
{

struct FileReader
{
    ISeqInStream stream; // first, so that the SDK's pointer is the reader's
    HANDLE file;
};

struct FileWriter
{
    ISeqOutStream stream;
    HANDLE file;
};

SRes ReadFromFile(LzmaReaderSelf p, void* buffer, size_t* size)
{
    FileReader* reader = LZMA_SDK_OWNER(FileReader, p);
    size_t wanted = *size;
    size_t delivered = 0;
    SRes res = SZ_OK;
    while (delivered < wanted)
    {
        DWORD got = 0;
        if (!ReadFile(reader->file, (Byte*)buffer + delivered, (DWORD)(wanted - delivered), &got,
                      NULL))
        {
            res = SZ_ERROR_READ;
            break;
        }
        if (got == 0)
            break;
        delivered += got;
    }
    *size = delivered;
    return res;
}

size_t WriteToFile(LzmaWriterSelf p, const void* buffer, size_t size)
{
    FileWriter* writer = LZMA_SDK_OWNER(FileWriter, p);
    size_t written = 0;
    while (written < size)
    {
        DWORD put = 0;
        if (!WriteFile(writer->file, (const Byte*)buffer + written, (DWORD)(size - written), &put,
                       NULL) ||
            put == 0)
            break;
        written += put;
    }
    return written;
}

// An elevated setup creates its temporary file itself, with its protection in
// place at creation (CREATE_NEW: a planted file is never taken over).
HANDLE CreateProtectedTempFile(const wchar_t* folder, SECURITY_ATTRIBUTES* protection)
{
    UINT start = GetTickCount() & 0xFFFF;
    for (UINT attempt = 0; attempt < 0x10000; ++attempt)
    {
        UINT unique = (start + attempt) & 0xFFFF;
        if (unique == 0)
            continue; // 0 would have the system create the file unprotected
        if (GetTempFileNameW(folder, L"CVN", unique, DecodeTempName) == 0)
            break;
        HANDLE file = CreateFileW(DecodeTempName, GENERIC_WRITE, FILE_SHARE_READ, protection,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
        if (file != INVALID_HANDLE_VALUE)
            return file;
        DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            break;
    }
    DecodeTempName[0] = L'\0';
    return INVALID_HANDLE_VALUE;
}

SRes DecodeBetween(HANDLE input, HANDLE output)
{
    FileReader reader = {{ReadFromFile}, input};
    FileWriter writer = {{WriteToFile}, output};
    return DecodeLzmaStream(&writer.stream, &reader.stream);
}

} // namespace

int DecodeFileInPlace(const wchar_t* source, const wchar_t* destination)
{
    const int samePath = _wcsicmp(source, destination) == 0;
    const wchar_t* outputPath = destination;
    wchar_t tempFolder[PATH_CHARS];
    int haveTemp = 0;
    SECURITY_ATTRIBUTES storage = {sizeof(storage), NULL, FALSE};
    SECURITY_ATTRIBUTES* protection = NULL;
    if (samePath)
    {
        if (!AcquireProtection(0, &storage, &protection))
            return 0;
        DecodeTempName[0] = L'\0';
        // Beside the file being decoded, in the work folder: as safe as the file itself,
        // which no place shared with the user would be.
        haveTemp = ParentFolder(source, tempFolder);
        if (haveTemp && protection == NULL)
            haveTemp = GetTempFileNameW(tempFolder, L"CVN", 0, DecodeTempName) != 0;
        outputPath = DecodeTempName;
    }

    HANDLE input = CreateFileW(source, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, NULL);
    if (input == INVALID_HANDLE_VALUE)
    {
        // The name the system reserved (not elevated) is a file already: it goes too.
        if (samePath && protection == NULL && DecodeTempName[0] != L'\0')
            DeleteFileW(DecodeTempName);
        ReleaseProtection(&storage);
        return 0;
    }

    HANDLE output = INVALID_HANDLE_VALUE;
    if (samePath && protection != NULL)
        output = haveTemp ? CreateProtectedTempFile(tempFolder, protection) : INVALID_HANDLE_VALUE;
    else if (!samePath || haveTemp)
        output = CreateFileW(outputPath, GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, NULL);
    ReleaseProtection(&storage);
    if (output == INVALID_HANDLE_VALUE)
    {
        CloseHandle(input);
        return 0;
    }

    int decoded = DecodeBetween(input, output) == SZ_OK;

    // Held from before the output is closed until the copy back is done: without
    // delete sharing, nobody can delete the file and plant another under its name.
    HANDLE guard = INVALID_HANDLE_VALUE;
    if (decoded && samePath)
        guard = CreateFileW(outputPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    CloseHandle(output);
    if (!decoded)
        DeleteFileW(outputPath);
    CloseHandle(input);
    if (!decoded)
        return 0;
    if (!samePath)
        return 1;

    BOOL copied = guard != INVALID_HANDLE_VALUE && CopyFileW(DecodeTempName, source, FALSE);
    if (guard != INVALID_HANDLE_VALUE)
        CloseHandle(guard);
    DeleteFileW(DecodeTempName);
    return copied ? 1 : 0;
}
