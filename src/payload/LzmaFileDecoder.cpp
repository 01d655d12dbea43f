// src/payload/LzmaFileDecoder.cpp: DecodeFileInPlace, the files around DecodeLzmaStream.
#include "payload/Payload.h"
#include "payload/LzmaFileDecoder.h"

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

// The decoded file's temporary name beside the source: "CVN" and four hexadecimal digits.
const wchar_t TempPrefix[] = L"CVN";
// The unique numbers GetTempFileNameW takes (its low 16 bits); 0 is none of them.
const UINT TempUniqueValues = 0x10000;

HANDLE OpenSource(const wchar_t* source)
{
    return CreateFileW(source, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, NULL);
}

SRes DecodeBetween(HANDLE input, HANDLE output)
{
    FileReader reader = {{ReadFromFile}, input};
    FileWriter writer = {{WriteToFile}, output};
    return DecodeLzmaStream(&writer.stream, &reader.stream);
}

// Into another file: written by its name, and deleted again when decoding fails.
int DecodeToOtherFile(const wchar_t* source, const wchar_t* destination)
{
    OwnedHandle input(OpenSource(source));
    if (!input.IsHeld())
        return 0;
    OwnedHandle output(CreateFileW(destination, GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, NULL));
    if (!output.IsHeld())
        return 0;
    int decoded = DecodeBetween(input.Get(), output.Get()) == SZ_OK;
    input.Reset(NULL);
    output.Reset(NULL);
    if (!decoded)
        DeleteFileW(destination);
    return decoded;
}

// The decoded file takes the source's place through its own handle, held since its
// creation: no copy, and no moment in which another file could stand in for it.
// Whatever fails, the temporary file goes through the same handle.
int DecodeOverSource(OwnedHandle* input, HANDLE output, const wchar_t* source)
{
    int decoded = DecodeBetween(input->Get(), output) == SZ_OK;
    // The source is let go first: it is the name the decoded file takes.
    input->Reset(NULL);
    int replaced = decoded && RenameThroughHandle(output, source);
    if (!replaced)
        DeleteThroughHandle(output);
    return replaced;
}

// Elevated, the decoder creates its temporary file itself, with its protection in place
// at creation (CREATE_NEW: a planted file is never taken over); `name` (PATH_CHARS) is
// the name it took, empty when none.
HANDLE CreateProtectedTempFile(const wchar_t* folder, SECURITY_ATTRIBUTES* protection,
                               wchar_t* name)
{
    UINT start = GetTickCount() % TempUniqueValues;
    for (UINT attempt = 0; attempt < TempUniqueValues; ++attempt)
    {
        UINT unique = (start + attempt) % TempUniqueValues;
        if (unique == 0)
            continue; // 0 would have the system create the file unprotected
        if (GetTempFileNameW(folder, TempPrefix, unique, name) == 0)
            break;
        HANDLE file = CreateFileW(name, GENERIC_WRITE | DELETE, FILE_SHARE_READ, protection,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
        if (file != INVALID_HANDLE_VALUE)
            return file;
        DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            break;
    }
    name[0] = L'\0';
    return INVALID_HANDLE_VALUE;
}

int DecodeThroughProtectedTemp(const wchar_t* source, const wchar_t* folder,
                               SECURITY_ATTRIBUTES* protection, wchar_t* tempName)
{
    OwnedHandle input(OpenSource(source));
    if (!input.IsHeld())
        return 0;
    OwnedHandle output(CreateProtectedTempFile(folder, protection, tempName));
    return output.IsHeld() && DecodeOverSource(&input, output.Get(), source);
}

// Not elevated, the system reserves the name: GetTempFileNameW makes the file empty, and
// the decoder opens it again to write.
HANDLE OpenReservedTempFile(const wchar_t* name)
{
    return CreateFileW(name, GENERIC_WRITE | DELETE, FILE_SHARE_READ, NULL, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, NULL);
}

// The reserved name is a file already: where the decode cannot begin, it goes by that name.
int DecodeThroughReservedTemp(const wchar_t* source, const wchar_t* folder, wchar_t* tempName)
{
    if (GetTempFileNameW(folder, TempPrefix, 0, tempName) == 0)
    {
        tempName[0] = L'\0';
        return 0;
    }
    OwnedHandle input(OpenSource(source));
    OwnedHandle output;
    if (input.IsHeld())
        output.Reset(OpenReservedTempFile(tempName));
    if (!output.IsHeld())
    {
        DeleteFileW(tempName);
        return 0;
    }
    return DecodeOverSource(&input, output.Get(), source);
}

// Through a temporary file beside the one being decoded, in the work folder: as safe as
// the file itself, which no place shared with the user would be.
int DecodeSamePath(const wchar_t* path, wchar_t* tempName)
{
    HeldProtection protection;
    if (!protection.Acquire(0))
        return 0;
    wchar_t folder[PATH_CHARS];
    if (!ParentFolder(path, folder))
        return 0;
    if (protection.Use() != NULL)
        return DecodeThroughProtectedTemp(path, folder, protection.Use(), tempName);
    return DecodeThroughReservedTemp(path, folder, tempName);
}

} // namespace

int DecodeFileNamingTemp(const wchar_t* source, const wchar_t* destination, wchar_t* tempName)
{
    tempName[0] = L'\0';
    if (_wcsicmp(source, destination) != 0)
        return DecodeToOtherFile(source, destination);
    return DecodeSamePath(source, tempName);
}

int DecodeFileInPlace(const wchar_t* source, const wchar_t* destination)
{
    wchar_t tempName[PATH_CHARS]; // only the decoder's tests look at it
    return DecodeFileNamingTemp(source, destination, tempName);
}
