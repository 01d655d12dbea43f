/* tools/common/toolio.h: what the host tools share: little-endian fields, reading
 * and writing a whole file, a time argument. Each tool is one C file, so the
 * functions live here, static. */
#pragma once

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

static inline uint16_t Read16(const unsigned char* p)
{
    return (uint16_t)(p[0] | p[1] << 8);
}

static inline uint32_t Read32(const unsigned char* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static inline void Write32(unsigned char* p, uint32_t value)
{
    p[0] = (unsigned char)value;
    p[1] = (unsigned char)(value >> 8);
    p[2] = (unsigned char)(value >> 16);
    p[3] = (unsigned char)(value >> 24);
}

/* The file's bytes in a buffer `spare` bytes longer (for the caller to grow into);
 * NULL when it cannot be read or is larger than 2 GiB. */
static inline unsigned char* ReadWholeFile(const char* path, size_t* size, size_t spare)
{
    FILE* file = fopen(path, "rb");
    if (file == NULL)
        return NULL;
    unsigned char* data = NULL;
    long length = -1;
    if (fseek(file, 0, SEEK_END) == 0)
        length = ftell(file);
    if (length >= 0 && length <= 0x7FFFFFFF && fseek(file, 0, SEEK_SET) == 0)
    {
        data = malloc((size_t)length + spare + 1);
        if (data != NULL && fread(data, 1, (size_t)length, file) != (size_t)length)
        {
            free(data);
            data = NULL;
        }
    }
    fclose(file);
    *size = data != NULL ? (size_t)length : 0;
    return data;
}

/* Replaces the file's content; nonzero on success. */
static inline int WriteWholeFile(const char* path, const unsigned char* data, size_t size)
{
    FILE* file = fopen(path, "wb");
    if (file == NULL)
        return 0;
    size_t written = fwrite(data, 1, size, file);
    return fclose(file) == 0 && written == size;
}

/* Decimal seconds since 1970 that fit a 32-bit field; nonzero when `text` is one. */
static inline int ParseSeconds(const char* text, uint32_t* seconds)
{
    char* end = NULL;
    errno = 0;
    unsigned long long value = strtoull(text, &end, 10);
    if (text[0] < '0' || text[0] > '9' || *end != '\0' || errno != 0 || value > 0xFFFFFFFFull)
        return 0;
    *seconds = (uint32_t)value;
    return 1;
}
