/* tools/artgen/main.c: writes banner.bmp (IDB_BANNER, for 96 DPI), its variants for
   120, 144 and 192 DPI (banner-120.bmp, ...) and setup.ico (IDI_SETUP) into the folder
   given, drawn from the emblem in draw.c. Same bytes on every run.
     artgen OUTPUT-FOLDER */
#include "draw.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Draws the emblem pixel by pixel into memory and writes the result as little-endian BMP and ICO
   files. The Put functions append to a Buffer, and a file is a row of Buffers that WriteFile joins
   in order. That lets the leading header or directory be filled in once the lengths of the images
   behind it are known. The 256-colour palette is shared state that main fills before any icon is
   drawn. */
#define MAX_IMAGE_BYTES 32768

typedef struct
{
    /* The largest image is the 192 DPI banner: 96 rows of 288 bytes and a 40-byte header, 27688
       bytes. */
    unsigned char bytes[MAX_IMAGE_BYTES];
    size_t length;
} Buffer;

/* Put16 and Put32 end up here too, so this one bounds check covers them. Running over ends the
   process, and callers have no error to test for. */
static void Put8(Buffer* b, unsigned v)
{
    if (b->length >= MAX_IMAGE_BYTES)
    {
        fprintf(stderr, "artgen: image too large\n");
        exit(1);
    }
    b->bytes[b->length++] = (unsigned char)v;
}
static void Put16(Buffer* b, unsigned v)
{
    Put8(b, v & 0xFF);
    Put8(b, (v >> 8) & 0xFF);
}
static void Put32(Buffer* b, unsigned long v)
{
    Put16(b, (unsigned)(v & 0xFFFF));
    Put16(b, (unsigned)((v >> 16) & 0xFFFF));
}

/* Clamps before the cast, since converting an out-of-range double is undefined. Adding 0.5 rounds
   to nearest: 0.5 gives 128. */
static unsigned char Channel(double v)
{
    if (v <= 0)
        return 0;
    if (v >= 1)
        return 255;
    return (unsigned char)(v * 255.0 + 0.5);
}

/* BITMAPINFOHEADER; icons store twice the height (colour rows, then the mask). */
static void PutInfoHeader(Buffer* b, int width, int height, int bits, unsigned long imageBytes)
{
    Put32(b, 40);
    Put32(b, (unsigned long)width);
    /* A positive height means the bottom row is stored first, which is why the pixel loops count
       rows downwards. */
    Put32(b, (unsigned long)height);
    Put16(b, 1);
    Put16(b, (unsigned)bits);
    Put32(b, 0); /* BI_RGB */
    Put32(b, imageBytes);
    Put32(b, 0);
    Put32(b, 0);
    /* Zero colours used stands for the full palette of the depth: 16 entries at 4 bits, 256 at 8. */
    Put32(b, 0);
    Put32(b, 0);
}

/* Rows are padded to whole 32-bit units: 48 pixels at 1 bit need 6 bytes and take 8. */
static size_t RowBytes(int width, int bits)
{
    return (size_t)(((width * bits + 31) / 32) * 4);
}

/* Palettes, RGB. */
static const unsigned char Vga16[16][3] = {
    {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},  {0, 0, 128}, {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},    {0, 255, 0}, {255, 255, 0},
    {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};

static unsigned char Palette256[256][3];

/* The colour cube comes first, so entry 0 is black, the index IconImage gives to transparent
   pixels. */
static void MakePalette256(void)
{
    int i = 0;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b, ++i)
            {
                Palette256[i][0] = (unsigned char)(r * 51);
                Palette256[i][1] = (unsigned char)(g * 51);
                Palette256[i][2] = (unsigned char)(b * 51);
            }
    /* the rest: a ramp through the emblem's own teal shades */
    for (int k = 0; i < 256; ++i, ++k)
    {
        /* The cube fills 216 entries and leaves 40, so k ends at 39 and t covers 0 to 1 inclusive. */
        double t = k / 39.0;
        Palette256[i][0] = Channel(0.05 + 0.18 * t);
        Palette256[i][1] = Channel(0.30 + 0.42 * t);
        Palette256[i][2] = Channel(0.45 + 0.22 * t);
    }
}

/* Compares squared distances, which order the same as real ones. On a tie the lower index wins,
   and -1 marks that nothing has been measured yet. */
static int Nearest(const unsigned char (*palette)[3], int count, const unsigned char rgb[3])
{
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < count; ++i)
    {
        long dr = palette[i][0] - rgb[0], dg = palette[i][1] - rgb[1], db = palette[i][2] - rgb[2];
        long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance)
        {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

/* One icon image (BITMAPINFOHEADER, palette, colour rows, AND mask), bottom-up. */
static void IconImage(Buffer* b, int size, int bits)
{
    size_t colourRow = RowBytes(size, bits), maskRow = RowBytes(size, 1);
    int colours = bits == 4 ? 16 : bits == 8 ? 256 : 0;
    const unsigned char(*palette)[3] = bits == 4 ? Vga16 : Palette256;
    PutInfoHeader(b, size, size * 2, bits, (unsigned long)((colourRow + maskRow) * size));
    for (int i = 0; i < colours; ++i)
    {
        Put8(b, palette[i][2]);
        Put8(b, palette[i][1]);
        Put8(b, palette[i][0]);
        Put8(b, 0);
    }
    /* Filled in the same pass as the colours but written after them, because the mask follows all
       colour rows. */
    unsigned char mask[MAX_IMAGE_BYTES];
    memset(mask, 0, sizeof(mask));
    for (int row = size - 1; row >= 0; --row)
    {
        size_t start = b->length;
        unsigned nibbles = 0;
        for (int x = 0; x < size; ++x)
        {
            Colour c = EmblemPixel(size, x, row);
            unsigned char rgb[3] = {Channel(c.r), Channel(c.g), Channel(c.b)};
            /* Images without alpha keep the pixels at least half covered. */
            int transparent = bits == 32 ? Channel(c.a) == 0 : c.a < 0.5;
            if (transparent)
                mask[(size_t)(size - 1 - row) * maskRow + (size_t)(x / 8)] |=
                    (unsigned char)(0x80 >> (x % 8));
            if (bits == 32)
            {
                Put8(b, rgb[2]);
                Put8(b, rgb[1]);
                Put8(b, rgb[0]);
                Put8(b, Channel(c.a));
            }
            else if (bits == 8)
            {
                /* Index 0 is black in both palettes. Where the mask bit is set, black leaves the
                   background unchanged; another colour would invert parts of it. */
                Put8(b, transparent ? 0 : (unsigned)Nearest(palette, colours, rgb));
            }
            else
            {
                unsigned index = transparent ? 0 : (unsigned)Nearest(palette, colours, rgb);
                /* The left pixel takes the high half of the byte: indexes 15 and 7 give 0xF7. A
                   byte goes out after every second pixel, so the width must be even. */
                nibbles = (nibbles << 4) | index;
                if (x % 2 == 1)
                {
                    Put8(b, nibbles & 0xFF);
                    nibbles = 0;
                }
            }
        }
        /* Widths 48, 32 and 16 already end on a 4-byte boundary at these depths; other widths
           could need the padding. */
        while (b->length - start < colourRow)
            Put8(b, 0);
    }
    for (size_t i = 0; i < maskRow * (size_t)size; ++i)
        Put8(b, mask[i]);
}

static int WriteFile(const char* folder, const char* name, const Buffer* parts, int count)
{
    char path[4096];
    /* A path that would be cut short is refused, so no file is opened under a truncated name. */
    if (snprintf(path, sizeof(path), "%s/%s", folder, name) >= (int)sizeof(path))
        return 0;
    FILE* file = fopen(path, "wb");
    if (file == NULL)
        return 0;
    int ok = 1;
    for (int i = 0; i < count; ++i)
        ok = ok && fwrite(parts[i].bytes, 1, parts[i].length, file) == parts[i].length;
    /* fclose stands first so that the file is closed even after a failed write, and so that an
       error in flushing counts as failure. */
    return fclose(file) == 0 && ok;
}

/* 24 bits, the emblem over the white of the header band: 48 x 48 pixels at 96 DPI,
   drawn anew (not stretched) at the size the same place has at `dpi`. */
static int WriteBanner(const char* folder, int dpi)
{
    /* Static storage keeps these large buffers off the stack. They survive between calls, so both
       lengths are reset below. */
    static Buffer parts[2];
    /* Multiplying first keeps the division exact: 120 DPI gives 60 pixels, 144 gives 72. */
    const int size = 48 * dpi / 96;
    size_t row = RowBytes(size, 24);
    Buffer* file = &parts[0];
    Buffer* dib = &parts[1];
    file->length = 0;
    dib->length = 0;
    PutInfoHeader(dib, size, size, 24, (unsigned long)(row * size));
    for (int y = size - 1; y >= 0; --y)
    {
        size_t start = dib->length;
        for (int x = 0; x < size; ++x)
        {
            Colour c = EmblemPixel(size, x, y);
            /* Blends with white, whose channels are 1: a black pixel covered by half becomes 0.5,
               stored as 128. */
            Put8(dib, Channel(c.b * c.a + (1 - c.a)));
            Put8(dib, Channel(c.g * c.a + (1 - c.a)));
            Put8(dib, Channel(c.r * c.a + (1 - c.a)));
        }
        while (dib->length - start < row)
            Put8(dib, 0);
    }
    Put8(file, 'B');
    Put8(file, 'M');
    /* The pixels must be complete by now, since the total size counts them: 14 + 40 + 6912 = 6966
       bytes at 96 DPI. */
    Put32(file, (unsigned long)(14 + dib->length));
    Put32(file, 0);
    Put32(file, 14 + 40);
    char name[32];
    if (dpi == 96)
        snprintf(name, sizeof(name), "banner.bmp");
    else
        snprintf(name, sizeof(name), "banner-%d.bmp", dpi);
    return WriteFile(folder, name, parts, 2);
}

static int WriteIcon(const char* folder)
{
    static const int sizes[3] = {48, 32, 16};
    static const int depths[3] = {4, 8, 32};
    /* The lengths start at zero as static data and are not reset, so this function can run only
       once per process. */
    static Buffer parts[10];
    Buffer* directory = &parts[0];
    /* The first image follows the 6-byte header and nine 16-byte entries, at 150. It is 1640 bytes
       long, so the second starts at 1790. */
    unsigned long offset = 6 + 16 * 9;
    Put16(directory, 0);
    Put16(directory, 1); /* icon */
    Put16(directory, 9);
    for (int d = 0; d < 3; ++d)
    {
        for (int s = 0; s < 3; ++s)
        {
            /* Images sit in the array in the order of their directory entries; the running offset
               is right only while WriteFile keeps that order. */
            Buffer* image = &parts[1 + d * 3 + s];
            IconImage(image, sizes[s], depths[d]);
            Put8(directory, (unsigned)sizes[s]);
            Put8(directory, (unsigned)sizes[s]);
            /* The field is one byte, and 0 stands for 256 colours or more. */
            Put8(directory, depths[d] == 4 ? 16 : 0);
            Put8(directory, 0);
            Put16(directory, 1);
            Put16(directory, (unsigned)depths[d]);
            Put32(directory, (unsigned long)image->length);
            Put32(directory, offset);
            offset += (unsigned long)image->length;
        }
    }
    return WriteFile(folder, "setup.ico", parts, 10);
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: artgen OUTPUT-FOLDER\n");
        return 2;
    }
    MakePalette256();
    static const int dpis[4] = {96, 120, 144, 192};
    /* Stops at the first failure; banners already written stay in the folder. */
    for (int i = 0; i < 4; ++i)
        if (!WriteBanner(argv[1], dpis[i]))
        {
            fprintf(stderr, "artgen: cannot write into %s\n", argv[1]);
            return 1;
        }
    if (!WriteIcon(argv[1]))
    {
        fprintf(stderr, "artgen: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
