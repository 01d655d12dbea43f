/* tools/chmstamp/chmstamp.c: gives a compiled help file a chosen compile time.
 *
 * chmcmd writes the time of day it ran (milliseconds since midnight) into two
 * places: the ITSF header (big-endian) and entry 10 of the internal #SYSTEM file
 * (little-endian). Both are written here from TIME, so that the same sources give
 * the same bytes. Nothing in the file checksums them.
 *
 *   chmstamp FILE TIME   TIME in seconds since 1970
 */
#include <string.h>

#include "common/toolio.h"

typedef struct
{
    unsigned char* data;
    size_t size;
} Bytes;

static uint64_t Read64(const unsigned char* p)
{
    return (uint64_t)Read32(p) | (uint64_t)Read32(p + 4) << 32;
}

static int Fail(const char* path, const char* why)
{
    fprintf(stderr, "chmstamp: %s: %s\n", path, why);
    return 1;
}

/* The directory's variable-length number: 7 bits a byte, most significant first. */
static int ReadEncoded(const unsigned char* p, size_t end, size_t* at, uint64_t* value)
{
    *value = 0;
    for (int i = 0; i < 9 && *at < end; ++i)
    {
        unsigned char byte = p[(*at)++];
        *value = *value << 7 | (byte & 0x7F);
        if ((byte & 0x80) == 0)
            return 1;
    }
    return 0;
}

/* Offset of the named file of content section 0 in the CHM, 0 when absent. */
static size_t FindFile(const Bytes* chm, const char* name, size_t* length)
{
    const unsigned char* p = chm->data;
    uint64_t directory = Read64(p + 0x48);
    uint64_t content = Read64(p + 0x58);
    if (directory > chm->size - 0x54 || memcmp(p + directory, "ITSP", 4) != 0)
        return 0;
    uint32_t headerLength = Read32(p + directory + 8);
    uint32_t chunkSize = Read32(p + directory + 0x10);
    uint32_t chunks = Read32(p + directory + 0x2C);
    size_t first = (size_t)directory + headerLength;
    size_t nameLength = strlen(name);
    for (uint32_t c = 0; c < chunks; ++c)
    {
        size_t chunk = first + (size_t)c * chunkSize;
        if (chunkSize < 0x14 || chunk > chm->size || chm->size - chunk < chunkSize)
            return 0;
        if (memcmp(p + chunk, "PMGL", 4) != 0)
            continue; /* an index chunk */
        uint32_t freeSpace = Read32(p + chunk + 4);
        if (freeSpace > chunkSize - 0x14)
            return 0;
        size_t end = chunk + chunkSize - freeSpace;
        size_t at = chunk + 0x14;
        while (at < end)
        {
            uint64_t length8, section, offset, size;
            if (!ReadEncoded(p, end, &at, &length8) || length8 > end - at)
                return 0;
            size_t entryName = at;
            at += (size_t)length8;
            if (!ReadEncoded(p, end, &at, &section) || !ReadEncoded(p, end, &at, &offset) ||
                !ReadEncoded(p, end, &at, &size))
                return 0;
            if (section == 0 && length8 == nameLength &&
                memcmp(p + entryName, name, nameLength) == 0)
            {
                if (content > chm->size || offset > chm->size - content ||
                    size > chm->size - content - offset)
                    return 0;
                *length = (size_t)size;
                return (size_t)(content + offset);
            }
        }
    }
    return 0;
}

int main(int argc, char** argv)
{
    uint32_t time = 0;
    if (argc != 3 || !ParseSeconds(argv[2], &time))
    {
        fprintf(stderr, "usage: chmstamp FILE SECONDS-SINCE-1970\n");
        return 2;
    }
    const char* path = argv[1];
    Bytes chm;
    chm.data = ReadWholeFile(path, &chm.size, 0);
    if (chm.data == NULL)
        return Fail(path, "cannot read");
    if (chm.size < 0x60)
        return Fail(path, "not a version 3 CHM file");
    if (memcmp(chm.data, "ITSF", 4) != 0 || Read32(chm.data + 4) != 3)
        return Fail(path, "not a version 3 CHM file");

    uint32_t stamp = time % 86400u * 1000u;
    chm.data[0x10] = (unsigned char)(stamp >> 24);
    chm.data[0x11] = (unsigned char)(stamp >> 16);
    chm.data[0x12] = (unsigned char)(stamp >> 8);
    chm.data[0x13] = (unsigned char)stamp;

    size_t systemLength = 0;
    size_t system = FindFile(&chm, "/#SYSTEM", &systemLength);
    if (system == 0 || systemLength < 4)
        return Fail(path, "no #SYSTEM file");
    size_t at = system + 4, end = system + systemLength;
    int found = 0;
    while (end - at >= 4)
    {
        unsigned code = chm.data[at] | chm.data[at + 1] << 8;
        size_t size = chm.data[at + 2] | chm.data[at + 3] << 8;
        at += 4;
        if (size > end - at)
            break;
        if (code == 10 && size >= 4)
        {
            for (int i = 0; i < 4; ++i)
                chm.data[at + i] = (unsigned char)(stamp >> (8 * i));
            found = 1;
        }
        at += size;
    }
    if (!found)
        return Fail(path, "no compile time in #SYSTEM");

    if (!WriteWholeFile(path, chm.data, chm.size))
        return Fail(path, "cannot write");
    free(chm.data);
    return 0;
}
