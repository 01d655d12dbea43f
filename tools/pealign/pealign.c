/* tools/pealign/pealign.c: pads a PE image so that its resource section starts on
 * a 4096-byte boundary of the file, and nothing else moves in memory.
 *
 * A loader can map a page-aligned section straight from the file; Wine copies an
 * unaligned one into private memory, which for the setup means its whole payload.
 * Linking with a 4096-byte file alignment would pad every section instead.
 *
 *   pealign IMAGE        rewrites IMAGE in place
 */
#include <string.h>

#include "common/toolio.h"

#define PAGE 4096u

static int Fail(const char* path, const char* why)
{
    fprintf(stderr, "pealign: %s: %s\n", path, why);
    return 1;
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: pealign IMAGE\n");
        return 2;
    }
    const char* path = argv[1];
    size_t size = 0;
    unsigned char* image = ReadWholeFile(path, &size, PAGE);
    if (image == NULL)
        return Fail(path, "cannot read");
    if (size < 0x40)
        return Fail(path, "too short");

    uint32_t pe = Read32(image + 0x3C);
    if (pe > size - 24 || memcmp(image + pe, "PE\0\0", 4) != 0)
        return Fail(path, "not a PE image");
    unsigned sections = Read16(image + pe + 6);
    size_t table = pe + 24 + Read16(image + pe + 20);
    if (table + (size_t)sections * 40 > size)
        return Fail(path, "section table out of bounds");

    unsigned char* resource = NULL;
    for (unsigned i = 0; i < sections; ++i)
    {
        unsigned char* header = image + table + (size_t)i * 40;
        if (memcmp(header, ".rsrc\0\0\0", 8) == 0)
            resource = header;
    }
    if (resource == NULL)
        return Fail(path, "no resource section");

    uint32_t offset = Read32(resource + 20);
    uint32_t pad = (PAGE - offset % PAGE) % PAGE;
    if (pad == 0)
        return 0;
    if (offset > size)
        return Fail(path, "resource section out of bounds");

    /* Every section stored at or after the resource section moves down by `pad`. */
    for (unsigned i = 0; i < sections; ++i)
    {
        unsigned char* header = image + table + (size_t)i * 40;
        uint32_t raw = Read32(header + 20);
        if (raw >= offset && Read32(header + 16) != 0)
            Write32(header + 20, raw + pad);
    }
    memmove(image + offset + pad, image + offset, size - offset);
    memset(image + offset, 0, pad);

    if (!WriteWholeFile(path, image, size + pad))
        return Fail(path, "cannot write");
    free(image);
    return 0;
}
