/* tools/lzmapack/lzmapack.c: compresses one file into an LZMA-alone stream for the
 * setup's payload: properties 0x5D, a 16 MiB dictionary and the declared unpacked
 * size in the header, no end marker. With --max-bytes, an input larger than that is
 * refused (the setup maps every module into its 32-bit image). --dictionary-bytes
 * gives a smaller dictionary, which is what the decoder allocates: for small files
 * decoded in memory (the banners), one no smaller than the file loses nothing.
 *   lzmapack [--max-bytes N] [--dictionary-bytes N] INPUT OUTPUT */
#define _FILE_OFFSET_BITS 64
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "LzmaEnc.h"
#include "payload/LzmaSdk.h"

#define DICTIONARY_SIZE (1u << 24)

static void* AllocBlock(LzmaAllocSelf p, size_t size)
{
    (void)p;
    return size == 0 ? NULL : malloc(size);
}

static void FreeBlock(LzmaAllocSelf p, void* address)
{
    (void)p;
    free(address);
}

static ISzAlloc allocator = {AllocBlock, FreeBlock};

typedef struct
{
    ISeqInStream stream;
    FILE* file;
} FileIn;

typedef struct
{
    ISeqOutStream stream;
    FILE* file;
} FileOut;

static SRes ReadFromFile(LzmaReaderSelf p, void* buffer, size_t* size)
{
    FileIn* in = LZMA_SDK_OWNER(FileIn, p);
    *size = fread(buffer, 1, *size, in->file);
    return ferror(in->file) ? SZ_ERROR_READ : SZ_OK;
}

static size_t WriteToFile(LzmaWriterSelf p, const void* buffer, size_t size)
{
    FileOut* out = LZMA_SDK_OWNER(FileOut, p);
    return fwrite(buffer, 1, size, out->file);
}

// The file, then what went wrong with it, as the other tools take them.
static int Fail(const char* path, const char* why)
{
    fprintf(stderr, "lzmapack: %s %s\n", why, path);
    return 1;
}

int main(int argc, char** argv)
{
    unsigned long long maxBytes = 0; /* none */
    unsigned long long dictionaryBytes = DICTIONARY_SIZE;
    while (argc >= 5 &&
           (strcmp(argv[1], "--max-bytes") == 0 || strcmp(argv[1], "--dictionary-bytes") == 0))
    {
        int dictionary = strcmp(argv[1], "--dictionary-bytes") == 0;
        char* end = NULL;
        unsigned long long value = strtoull(argv[2], &end, 10);
        if (end == argv[2] || *end != '\0' || value == 0 ||
            (dictionary && (value < 4096 || value > DICTIONARY_SIZE)))
        {
            fprintf(stderr, "lzmapack: %s takes a positive number%s, not %s\n", argv[1],
                    dictionary ? " from 4096 to 16777216" : "", argv[2]);
            return 2;
        }
        if (dictionary)
            dictionaryBytes = value;
        else
            maxBytes = value;
        argv += 2;
        argc -= 2;
    }
    if (argc != 3)
    {
        fprintf(stderr, "usage: lzmapack [--max-bytes N] [--dictionary-bytes N] INPUT OUTPUT\n");
        return 2;
    }
    FileIn in = {{ReadFromFile}, fopen(argv[1], "rb")};
    if (in.file == NULL)
        return Fail(argv[1], "cannot open");
    if (fseeko(in.file, 0, SEEK_END) != 0)
        return Fail(argv[1], "cannot seek in");
    unsigned long long size = (unsigned long long)ftello(in.file);
    rewind(in.file);
    if (maxBytes != 0 && size > maxBytes)
    {
        fclose(in.file);
        remove(argv[2]); /* no stream of an earlier, smaller input stays to be linked */
        fprintf(stderr,
                "lzmapack: %s is %llu bytes (%.1f MiB); a payload file may hold at most %llu "
                "bytes (%llu MiB): the setup carries every file inside its own 32-bit image, "
                "which must fit the address space beside the program (docs/payload.md)\n",
                argv[1], size, size / 1048576.0, maxBytes, maxBytes >> 20);
        return 1;
    }

    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = 9;
    props.dictSize = (UInt32)dictionaryBytes;
    props.lc = 3;
    props.lp = 0;
    props.pb = 2;
    props.writeEndMark = 0;
    props.numThreads = 1;

    CLzmaEncHandle encoder = LzmaEnc_Create(&allocator);
    if (encoder == NULL || LzmaEnc_SetProps(encoder, &props) != SZ_OK)
        return Fail(argv[1], "cannot set up the encoder for");
    Byte header[LZMA_PROPS_SIZE + 8];
    SizeT propsSize = LZMA_PROPS_SIZE;
    if (LzmaEnc_WriteProperties(encoder, header, &propsSize) != SZ_OK || header[0] != 0x5D)
        return Fail(argv[1], "unexpected properties for");
    for (int i = 0; i < 8; ++i)
        header[LZMA_PROPS_SIZE + i] = (Byte)(size >> (8 * i));

    FileOut out = {{WriteToFile}, fopen(argv[2], "wb")};
    if (out.file == NULL)
        return Fail(argv[2], "cannot create");
    int ok =
        fwrite(header, sizeof(header), 1, out.file) == 1 &&
        LzmaEnc_Encode(encoder, &out.stream, &in.stream, NULL, &allocator, &allocator) == SZ_OK;
    LzmaEnc_Destroy(encoder, &allocator, &allocator);
    fclose(in.file);
    if (fclose(out.file) != 0)
        ok = 0;
    if (!ok)
    {
        remove(argv[2]);
        return Fail(argv[1], "cannot compress");
    }
    return 0;
}
