/* tools/pestamp/pestamp.c: writes the COFF time stamp of a PE image and the
 * optional header's checksum, in place.
 *
 * The checksum is the loader's and the signing tools' (ImageHlp's
 * CheckSumMappedFile): the file's 16-bit little-endian words summed with the
 * carries folded back in, the checksum field counted as zero, plus the file's
 * length. The linker's value is stale once any later step changes the file, so
 * this runs after the last one.
 *
 *   pestamp IMAGE TIME   sets the time stamp to TIME (seconds since 1970), then the checksum
 *   pestamp IMAGE        sets the checksum only (a signed image keeps its time stamp)
 */
#include <string.h>

#include "common/toolio.h"

static int Fail(const char* path, const char* why)
{
    fprintf(stderr, "pestamp: %s: %s\n", path, why);
    return 1;
}

static uint32_t Checksum(const unsigned char* image, size_t size, size_t field)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < size; i += 2)
    {
        uint32_t word = image[i];
        if (i + 1 < size)
            word |= (uint32_t)image[i + 1] << 8;
        if (i >= field && i < field + 4)
            word = 0;
        sum += word;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return (uint32_t)(sum + size);
}

int main(int argc, char** argv)
{
    uint32_t time = 0;
    if (argc < 2 || argc > 3 || (argc == 3 && !ParseSeconds(argv[2], &time)))
    {
        fprintf(stderr, "usage: pestamp IMAGE [SECONDS-SINCE-1970]\n");
        return 2;
    }
    const char* path = argv[1];
    size_t size = 0;
    unsigned char* image = ReadWholeFile(path, &size, 0);
    if (image == NULL)
        return Fail(path, "cannot read");
    if (size < 0x40)
        return Fail(path, "not a PE image");

    /* Signature, COFF header (20 bytes), then the optional header: its checksum
     * is at offset 64 in PE32 and PE32+ alike. */
    uint32_t pe = Read32(image + 0x3C);
    if (pe > size || size - pe < 24 + 68 || memcmp(image + pe, "PE\0\0", 4) != 0 ||
        Read16(image + pe + 20) < 68)
        return Fail(path, "not a PE image");
    size_t field = (size_t)pe + 24 + 64;
    if (argc == 3)
        Write32(image + pe + 8, time);
    Write32(image + field, Checksum(image, size, field));

    if (!WriteWholeFile(path, image, size))
        return Fail(path, "cannot write");
    free(image);
    return 0;
}
