/* bench/driver/floor.c: the floor for the setup's extraction time. For each
 * pair of arguments it decodes one LZMA-alone file with the SDK's one-call
 * decoder straight into a buffer of the declared size and writes that buffer
 * to the output file in one call: no temporary file, no copy, no streaming.
 *
 *   floor IN.lzma OUT [IN.lzma OUT ...]
 */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

/* LzmaDec.h, with the callbacks' signatures of whichever SDK release is found. */
#include "payload/LzmaSdk.h"

static void* AllocBytes(LzmaAllocSelf p, size_t size)
{
    (void)p;
    return size ? malloc(size) : NULL;
}
static void FreeBytes(LzmaAllocSelf p, void* address)
{
    (void)p;
    free(address);
}
static ISzAlloc allocator = {AllocBytes, FreeBytes};

static int DecodeOne(const wchar_t* source, const wchar_t* target)
{
    HANDLE in, map, out;
    const Byte* data;
    DWORD size, written = 0;
    UInt64 unpacked = 0;
    SizeT outLen, inLen;
    Byte* buffer;
    ELzmaStatus status;
    SRes res;
    int i;

    in = CreateFileW(source, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (in == INVALID_HANDLE_VALUE)
        return 0;
    size = GetFileSize(in, NULL);
    map = CreateFileMappingW(in, NULL, PAGE_READONLY, 0, 0, NULL);
    data = map ? (const Byte*)MapViewOfFile(map, FILE_MAP_READ, 0, 0, 0) : NULL;
    if (!data || size < 13)
        return 0;
    for (i = 0; i < 8; i++)
        unpacked |= (UInt64)data[5 + i] << (8 * i);
    buffer = (Byte*)malloc((size_t)unpacked ? (size_t)unpacked : 1);
    if (!buffer)
        return 0;
    outLen = (SizeT)unpacked;
    inLen = size - 13;
    res = LzmaDecode(buffer, &outLen, data + 13, &inLen, data, LZMA_PROPS_SIZE, LZMA_FINISH_END,
                     &status, &allocator);
    if (res != SZ_OK || outLen != unpacked)
        return 0;
    out = CreateFileW(target, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (out == INVALID_HANDLE_VALUE)
        return 0;
    if (!WriteFile(out, buffer, (DWORD)outLen, &written, NULL) || written != outLen)
        return 0;
    CloseHandle(out);
    free(buffer);
    UnmapViewOfFile(data);
    CloseHandle(map);
    CloseHandle(in);
    return 1;
}

int wmain(int argc, wchar_t** argv)
{
    int i;
    for (i = 1; i + 1 < argc; i += 2)
        if (!DecodeOne(argv[i], argv[i + 1]))
        {
            fwprintf(stderr, L"floor: cannot decode %ls\n", argv[i]);
            return 1;
        }
    return 0;
}
