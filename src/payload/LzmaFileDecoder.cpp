// src/payload/LzmaFileDecoder.cpp: DecodeFileInPlace, the files around DecodeLzmaStream.
#include "payload/Payload.h"

#include <wchar.h>

#include "payload/LzmaStream.h"
#include "common/LateBound.h"
#include "common/Owned.h"
#include "common/Strings.h"
#include "common/guard/PinnedFolder.h"
#include "common/guard/Protection.h"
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
        HANDLE file = CreateFileW(DecodeTempName, GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                                  protection, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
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
    HeldProtection protection;
    if (samePath)
    {
        if (!protection.Acquire(0))
            return 0;
        DecodeTempName[0] = L'\0';
        // Beside the file being decoded, in the work folder: as safe as the file itself,
        // which no place shared with the user would be.
        haveTemp = ParentFolder(source, tempFolder);
        if (haveTemp && protection.Use() == NULL)
            haveTemp = GetTempFileNameW(tempFolder, L"CVN", 0, DecodeTempName) != 0;
        outputPath = DecodeTempName;
    }

    OwnedHandle input(CreateFileW(source, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, NULL));
    if (!input.IsHeld())
    {
        // The name the system reserved (not elevated) is a file already: it goes too.
        if (samePath && protection.Use() == NULL && DecodeTempName[0] != L'\0')
            DeleteFileW(DecodeTempName);
        return 0;
    }

    OwnedHandle output;
    if (samePath && protection.Use() != NULL)
    {
        if (haveTemp)
            output.Reset(CreateProtectedTempFile(tempFolder, protection.Use()));
    }
    else if (samePath && haveTemp)
        output.Reset(CreateFileW(outputPath, GENERIC_WRITE | DELETE, FILE_SHARE_READ, NULL,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL));
    else if (!samePath)
        output.Reset(CreateFileW(outputPath, GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, NULL));
    protection.Release();
    if (!output.IsHeld())
        return 0;

    int decoded = DecodeBetween(input.Get(), output.Get()) == SZ_OK;
    // The source is let go first: it is the name the decoded file takes.
    input.Reset(NULL);
    if (!samePath)
    {
        output.Reset(NULL);
        if (!decoded)
            DeleteFileW(outputPath);
        return decoded;
    }
    // The decoded file takes the source's place through its own handle, held since
    // its creation: no copy, and no moment in which another file could stand in for it.
    // Whatever fails, the temporary file goes through the same handle.
    int replaced = decoded && RenameThroughHandle(output.Get(), source);
    if (!replaced)
        DeleteThroughHandle(output.Get());
    return replaced;
}
