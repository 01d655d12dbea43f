// src/common/ShellLinkFormat.cpp: the shell link's header, its item-ID list (skipped,
// but walked to its terminator) and its link-info block, with every size and offset
// checked before it is used. All arithmetic compares against what is left, never adds
// to an offset first, so that no field can wrap a sum.
#include "common/ShellLinkFormat.h"

// Header fields and flags.
#define LINK_FLAGS_OFFSET 20
#define HAS_LINK_TARGET_ID_LIST 0x00000001u
#define HAS_LINK_INFO 0x00000002u
#define FORCE_NO_LINK_INFO 0x00000100u

// Link-info block: its header with the ANSI offsets only, or with the Unicode ones too.
#define LINK_INFO_HEADER_ANSI 0x1C
#define LINK_INFO_HEADER_UNICODE 0x24
#define VOLUME_ID_AND_LOCAL_BASE_PATH 0x00000001u

// Volume ID: size, drive type, serial, label offset, then the Unicode label's offset
// when the label offset is 0x14.
#define VOLUME_ID_HEADER 0x10
#define VOLUME_ID_UNICODE_LABEL 0x14

namespace
{

const unsigned char LinkClassId[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                       0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

uint32_t Read16(const unsigned char* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8);
}

uint32_t Read32(const unsigned char* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// The item-ID list at `*position`: its size, then items of their own sizes ending with
// the zero terminator exactly where the list ends. `*position` moves past it.
int SkipIdList(const unsigned char* bytes, size_t size, size_t* position)
{
    if (size - *position < 2)
        return 0;
    size_t listSize = Read16(bytes + *position);
    const unsigned char* list = bytes + *position + 2;
    if (listSize < 2 || size - *position - 2 < listSize)
        return 0;
    size_t item = 0;
    for (;;)
    {
        if (listSize - item < 2)
            return 0;
        size_t itemSize = Read16(list + item);
        if (itemSize == 0)
            break;
        if (itemSize < 2 || listSize - item < itemSize)
            return 0;
        item += itemSize;
    }
    if (item + 2 != listSize)
        return 0;
    *position += 2 + listSize;
    return 1;
}

// A string of `unit`-byte characters (1 or 2) at `offset` of a block, ending with its 0
// inside the block; `offset` may not point into the block's own header. `*length`
// counts characters.
int FindString(const unsigned char* block, size_t blockSize, size_t headerSize, size_t offset,
               size_t unit, size_t* length)
{
    if (offset < headerSize || offset >= blockSize)
        return 0;
    for (size_t i = offset; blockSize - i >= unit; i += unit)
        if (block[i] == 0 && block[i + unit - 1] == 0)
        {
            *length = (i - offset) / unit;
            return 1;
        }
    return 0;
}

int FindAnsi(const unsigned char* block, size_t blockSize, size_t headerSize, size_t offset,
             size_t* length)
{
    return FindString(block, blockSize, headerSize, offset, 1, length);
}

int FindUnicode(const unsigned char* block, size_t blockSize, size_t headerSize, size_t offset,
                size_t* length)
{
    return FindString(block, blockSize, headerSize, offset, 2, length);
}

// The volume ID the local path belongs to: inside the block, and its label inside it.
int CheckVolumeId(const unsigned char* block, size_t blockSize, size_t headerSize, size_t offset)
{
    if (offset < headerSize || offset >= blockSize || blockSize - offset < VOLUME_ID_HEADER)
        return 0;
    const unsigned char* volume = block + offset;
    size_t volumeSize = Read32(volume);
    if (volumeSize <= VOLUME_ID_HEADER || volumeSize > blockSize - offset)
        return 0;
    size_t label = Read32(volume + 12);
    size_t length = 0;
    if (label == VOLUME_ID_UNICODE_LABEL)
        return volumeSize > VOLUME_ID_UNICODE_LABEL &&
               FindUnicode(volume, volumeSize, VOLUME_ID_UNICODE_LABEL + 4,
                           Read32(volume + VOLUME_ID_HEADER), &length);
    return FindAnsi(volume, volumeSize, VOLUME_ID_HEADER, label, &length);
}

// Appends `length` units of a Unicode string in the file to `target`, which holds
// `*used` units; one unit is kept for the terminator.
int AppendUnicode(const unsigned char* text, size_t length, uint16_t* target, size_t count,
                  size_t* used)
{
    if (count - 1 - *used < length)
        return 0;
    for (size_t i = 0; i < length; ++i)
        target[*used + i] = (uint16_t)Read16(text + 2 * i);
    *used += length;
    return 1;
}

int AppendAnsi(const unsigned char* text, size_t length, ShellLinkAnsiDecoder decodeAnsi,
               uint16_t* target, size_t count, size_t* used)
{
    if (length == 0)
        return 1;
    if (decodeAnsi == NULL)
        return 0;
    size_t room = count - 1 - *used;
    size_t written = decodeAnsi((const char*)text, length, target + *used, room);
    if (written == 0 || written > room)
        return 0;
    *used += written;
    return 1;
}

// The link-info block at `bytes` (`size` left in the file): its local base path and
// common path suffix into `target`; returns the units written.
size_t ReadLinkInfo(const unsigned char* bytes, size_t size, ShellLinkAnsiDecoder decodeAnsi,
                    uint16_t* target, size_t count)
{
    if (size < LINK_INFO_HEADER_ANSI)
        return 0;
    size_t blockSize = Read32(bytes);
    size_t headerSize = Read32(bytes + 4);
    if (blockSize < LINK_INFO_HEADER_ANSI || blockSize > size)
        return 0;
    if (headerSize != LINK_INFO_HEADER_ANSI &&
        (headerSize < LINK_INFO_HEADER_UNICODE || headerSize > blockSize))
        return 0;
    // A plain local path only: no network share, nothing the format does not define.
    if (Read32(bytes + 8) != VOLUME_ID_AND_LOCAL_BASE_PATH || Read32(bytes + 20) != 0)
        return 0;
    if (!CheckVolumeId(bytes, blockSize, headerSize, Read32(bytes + 12)))
        return 0;
    size_t baseOffset = Read32(bytes + 16);
    size_t suffixOffset = Read32(bytes + 24);
    size_t baseLength = 0;
    size_t suffixLength = 0;
    if (!FindAnsi(bytes, blockSize, headerSize, baseOffset, &baseLength) ||
        !FindAnsi(bytes, blockSize, headerSize, suffixOffset, &suffixLength))
        return 0;
    size_t used = 0;
    if (headerSize >= LINK_INFO_HEADER_UNICODE)
    {
        size_t unicodeBase = Read32(bytes + 28);
        size_t unicodeSuffix = Read32(bytes + 32);
        if (!FindUnicode(bytes, blockSize, headerSize, unicodeBase, &baseLength) ||
            !FindUnicode(bytes, blockSize, headerSize, unicodeSuffix, &suffixLength) ||
            !AppendUnicode(bytes + unicodeBase, baseLength, target, count, &used) ||
            !AppendUnicode(bytes + unicodeSuffix, suffixLength, target, count, &used))
            return 0;
    }
    else if (!AppendAnsi(bytes + baseOffset, baseLength, decodeAnsi, target, count, &used) ||
             !AppendAnsi(bytes + suffixOffset, suffixLength, decodeAnsi, target, count, &used))
    {
        return 0;
    }
    return used;
}

} // namespace

size_t ParseShellLinkTarget(const unsigned char* bytes, size_t size,
                            ShellLinkAnsiDecoder decodeAnsi, uint16_t* target, size_t count)
{
    if (target == NULL || count == 0)
        return 0;
    target[0] = 0;
    if (bytes == NULL || size < SHELL_LINK_HEADER_SIZE || Read32(bytes) != SHELL_LINK_HEADER_SIZE)
        return 0;
    for (int i = 0; i < 16; ++i)
        if (bytes[4 + i] != LinkClassId[i])
            return 0;
    uint32_t flags = Read32(bytes + LINK_FLAGS_OFFSET);
    if (!(flags & HAS_LINK_INFO) || (flags & FORCE_NO_LINK_INFO))
        return 0;
    size_t position = SHELL_LINK_HEADER_SIZE;
    if ((flags & HAS_LINK_TARGET_ID_LIST) && !SkipIdList(bytes, size, &position))
        return 0;
    size_t length = ReadLinkInfo(bytes + position, size - position, decodeAnsi, target, count);
    // A path decoded only in part is not left behind.
    target[length] = 0;
    return length;
}
