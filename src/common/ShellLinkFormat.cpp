// src/common/ShellLinkFormat.cpp: the shell link's header, its item-ID list, its
// link-info block, its strings and its extra data, with every size and offset checked
// before it is used. The link-info path is the answer only where the item list, and
// each folder block that anchors it, names the same path: the shell opens what the list
// says. All arithmetic compares against what is left, never adds to an offset first, so
// that no field can wrap a sum.
#include "common/ShellLinkFormat.h"

// Header fields and flags.
#define LINK_FLAGS_OFFSET 20
#define HAS_LINK_TARGET_ID_LIST 0x00000001u
#define HAS_LINK_INFO 0x00000002u
#define FORCE_NO_LINK_INFO 0x00000100u
#define IS_UNICODE 0x00000080u
#define HAS_EXP_STRING 0x00000200u
#define HAS_DARWIN_ID 0x00001000u
// The strings that follow the link info, in this order, each where its flag is set.
static const uint32_t StringDataFlags[] = {0x4u, 0x8u, 0x10u, 0x20u, 0x40u};

// Extra-data blocks that change what the shell opens.
#define ENVIRONMENT_BLOCK 0xA0000001u
#define SPECIAL_FOLDER_BLOCK 0xA0000005u
#define DARWIN_BLOCK 0xA0000006u
#define KNOWN_FOLDER_BLOCK 0xA000000Bu
#define SECOND_ID_LIST_BLOCK 0xA000000Cu
#define SPECIAL_FOLDER_BLOCK_SIZE 0x10
#define KNOWN_FOLDER_BLOCK_SIZE 0x1C
// Every extra-data block: its size, then its signature.
#define EXTRA_BLOCK_SIGNATURE 4
#define EXTRA_BLOCK_MIN 8
// A known folder block: the folder's ID, and the offset in the item list it anchors.
#define KNOWN_FOLDER_ID 8
#define KNOWN_FOLDER_ANCHOR 24
// A special folder block: the folder's CSIDL, and the offset in the item list it anchors.
#define SPECIAL_FOLDER_ID 8
#define SPECIAL_FOLDER_ANCHOR 12

// Items of the list: My Computer's, a drive's, a file system's (folder or file, its
// name in Unicode where the 0x04 bit is set), told by the type byte.
#define ITEM_ROOT 0x1F
#define ITEM_KIND_MASK 0x70
#define ITEM_KIND_DRIVE 0x20
#define ITEM_KIND_FILE_SYSTEM 0x30
#define ITEM_UNICODE_NAME 0x04
#define ITEM_NAME_OFFSET 14
// A file-system item's extension block: its offset in the item's last two bytes; the
// long name at the offset its field at 16 gives (Windows), or at 0x14 where the block
// carries no signature (Wine).
#define ITEM_EXTENSION_SIGNATURE 0xBEEF0004u
#define ITEM_EXTENSION_VERSION 2      // 16 bits
#define ITEM_EXTENSION_SIGNATURE_AT 4 // 32 bits
#define ITEM_EXTENSION_NAME_AT 16     // 16 bits
#define ITEM_EXTENSION_MIN 0x16
#define ITEM_EXTENSION_WINE_NAME 0x14
// The longest path compared, with its terminator.
#define SHELL_LINK_PATH_UNITS 260

// Link-info block: its header with the ANSI offsets only, or with the Unicode ones too.
#define LINK_INFO_HEADER_ANSI 0x1C
#define LINK_INFO_HEADER_UNICODE 0x24
#define VOLUME_ID_AND_LOCAL_BASE_PATH 0x00000001u
// The link-info header's fields, by their offsets in the block.
#define LINK_INFO_SIZE 0
#define LINK_INFO_HEADER_SIZE 4
#define LINK_INFO_FLAGS 8
#define LINK_INFO_VOLUME_ID 12
#define LINK_INFO_LOCAL_BASE_PATH 16
#define LINK_INFO_NETWORK_LINK 20
#define LINK_INFO_PATH_SUFFIX 24
#define LINK_INFO_LOCAL_BASE_PATH_UNICODE 28 // with the Unicode header only
#define LINK_INFO_PATH_SUFFIX_UNICODE 32

// Volume ID: size, drive type, serial, label offset, then the Unicode label's offset
// when the label offset is 0x14.
#define VOLUME_ID_HEADER 0x10
#define VOLUME_ID_LABEL 12
#define VOLUME_ID_UNICODE_LABEL 0x14

namespace
{

const unsigned char LinkClassId[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                       0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
const unsigned char MyComputerId[16] = {0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69, 0x10,
                                        0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};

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
    size_t label = Read32(volume + VOLUME_ID_LABEL);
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
// The link-info block's size and its header's, where both lie within `size` and the
// header is one of the two the format defines; 0 otherwise.
int CheckLinkInfoHeader(const unsigned char* bytes, size_t size, size_t* blockSize,
                        size_t* headerSize)
{
    if (size < LINK_INFO_HEADER_ANSI)
        return 0;
    *blockSize = Read32(bytes + LINK_INFO_SIZE);
    *headerSize = Read32(bytes + LINK_INFO_HEADER_SIZE);
    if (*blockSize < LINK_INFO_HEADER_ANSI || *blockSize > size)
        return 0;
    return *headerSize == LINK_INFO_HEADER_ANSI ||
           (*headerSize >= LINK_INFO_HEADER_UNICODE && *headerSize <= *blockSize);
}

// The base path and the suffix in Unicode, from the offsets of the Unicode header.
int AppendUnicodePath(const unsigned char* bytes, size_t blockSize, size_t headerSize,
                      uint16_t* target, size_t count, size_t* used)
{
    size_t base = Read32(bytes + LINK_INFO_LOCAL_BASE_PATH_UNICODE);
    size_t suffix = Read32(bytes + LINK_INFO_PATH_SUFFIX_UNICODE);
    size_t baseLength = 0;
    size_t suffixLength = 0;
    return FindUnicode(bytes, blockSize, headerSize, base, &baseLength) &&
           FindUnicode(bytes, blockSize, headerSize, suffix, &suffixLength) &&
           AppendUnicode(bytes + base, baseLength, target, count, used) &&
           AppendUnicode(bytes + suffix, suffixLength, target, count, used);
}

size_t ReadLinkInfo(const unsigned char* bytes, size_t size, ShellLinkAnsiDecoder decodeAnsi,
                    uint16_t* target, size_t count)
{
    size_t blockSize = 0;
    size_t headerSize = 0;
    if (!CheckLinkInfoHeader(bytes, size, &blockSize, &headerSize))
        return 0;
    // A plain local path only: no network share, nothing the format does not define.
    if (Read32(bytes + LINK_INFO_FLAGS) != VOLUME_ID_AND_LOCAL_BASE_PATH ||
        Read32(bytes + LINK_INFO_NETWORK_LINK) != 0)
        return 0;
    if (!CheckVolumeId(bytes, blockSize, headerSize, Read32(bytes + LINK_INFO_VOLUME_ID)))
        return 0;
    // The ANSI strings are checked even where the Unicode ones are read.
    size_t baseOffset = Read32(bytes + LINK_INFO_LOCAL_BASE_PATH);
    size_t suffixOffset = Read32(bytes + LINK_INFO_PATH_SUFFIX);
    size_t baseLength = 0;
    size_t suffixLength = 0;
    if (!FindAnsi(bytes, blockSize, headerSize, baseOffset, &baseLength) ||
        !FindAnsi(bytes, blockSize, headerSize, suffixOffset, &suffixLength))
        return 0;
    size_t used = 0;
    if (headerSize >= LINK_INFO_HEADER_UNICODE)
        return AppendUnicodePath(bytes, blockSize, headerSize, target, count, &used) ? used : 0;
    return AppendAnsi(bytes + baseOffset, baseLength, decodeAnsi, target, count, &used) &&
                   AppendAnsi(bytes + suffixOffset, suffixLength, decodeAnsi, target, count, &used)
               ? used
               : 0;
}

// The item list as it lies in the file: its items, `size` bytes with the terminator.
struct ItemList
{
    const unsigned char* items;
    size_t size;
};

// The name of a file-system item into `name` (`count` units, one kept spare): the long
// name of its extension block where it has one, otherwise its own.
size_t ItemName(const unsigned char* item, size_t itemSize, ShellLinkAnsiDecoder decodeAnsi,
                uint16_t* name, size_t count)
{
    if (itemSize <= ITEM_NAME_OFFSET + 2)
        return 0;
    size_t extension = Read16(item + itemSize - 2);
    size_t length = 0;
    if (extension >= ITEM_NAME_OFFSET && extension < itemSize &&
        itemSize - extension >= ITEM_EXTENSION_MIN)
    {
        const unsigned char* block = item + extension;
        size_t blockSize = Read16(block);
        size_t nameAt = 0;
        if (Read32(block + ITEM_EXTENSION_SIGNATURE_AT) == ITEM_EXTENSION_SIGNATURE)
            nameAt = Read16(block + ITEM_EXTENSION_NAME_AT);
        else if (Read16(block + ITEM_EXTENSION_VERSION) == 0 &&
                 Read32(block + ITEM_EXTENSION_SIGNATURE_AT) == 0)
            nameAt = ITEM_EXTENSION_WINE_NAME;
        // The block's last two bytes are its own offset again, never part of the name.
        if (blockSize >= ITEM_EXTENSION_MIN && blockSize <= itemSize - extension &&
            nameAt >= ITEM_EXTENSION_WINE_NAME &&
            FindUnicode(block, blockSize - 2, nameAt, nameAt, &length) && length != 0)
        {
            if (length >= count)
                return 0;
            for (size_t i = 0; i < length; ++i)
                name[i] = (uint16_t)Read16(block + nameAt + 2 * i);
            return length;
        }
    }
    if (item[2] & ITEM_UNICODE_NAME)
    {
        if (!FindUnicode(item, itemSize, ITEM_NAME_OFFSET, ITEM_NAME_OFFSET, &length) ||
            length == 0 || length >= count)
            return 0;
        for (size_t i = 0; i < length; ++i)
            name[i] = (uint16_t)Read16(item + ITEM_NAME_OFFSET + 2 * i);
        return length;
    }
    if (!FindAnsi(item, itemSize, ITEM_NAME_OFFSET, ITEM_NAME_OFFSET, &length) || length == 0 ||
        decodeAnsi == NULL)
        return 0;
    size_t written = decodeAnsi((const char*)item + ITEM_NAME_OFFSET, length, name, count - 1);
    return written < count ? written : 0;
}

int AppendUnit(uint16_t* path, size_t count, size_t* used, uint16_t unit)
{
    if (count - 1 - *used < 1)
        return 0;
    path[(*used)++] = unit;
    return 1;
}

// The path the list's items from byte `from` on name, appended to the `*used` units
// already in `path`: from the list's start, My Computer, a drive ("X:") and the names
// after it; from an item further on (a folder block's anchor), the names only.
int ListPath(ItemList list, size_t from, ShellLinkAnsiDecoder decodeAnsi, uint16_t* path,
             size_t count, size_t* used)
{
    size_t at = 0;
    int index = 0;
    int names = 0;
    for (;; ++index)
    {
        size_t itemSize = Read16(list.items + at);
        if (itemSize == 0)
            break;
        const unsigned char* item = list.items + at;
        size_t start = at;
        at += itemSize; // the list was walked to its terminator already
        if (start < from)
            continue;
        unsigned type = itemSize > 2 ? item[2] : 0;
        if (from == 0 && index == 0)
        {
            if (type != ITEM_ROOT || itemSize < 20)
                return 0;
            for (int i = 0; i < 16; ++i)
                if (item[4 + i] != MyComputerId[i])
                    return 0;
            continue;
        }
        if (from == 0 && index == 1)
        {
            if ((type & ITEM_KIND_MASK) != ITEM_KIND_DRIVE || itemSize < 6 || item[4] != ':' ||
                item[5] != '\\' ||
                !((item[3] >= 'A' && item[3] <= 'Z') || (item[3] >= 'a' && item[3] <= 'z')))
                return 0;
            if (!AppendUnit(path, count, used, item[3]) || !AppendUnit(path, count, used, ':'))
                return 0;
            continue;
        }
        if (from != 0 && start != from && names == 0)
            return 0; // the anchor lies inside an item
        if ((type & ITEM_KIND_MASK) != ITEM_KIND_FILE_SYSTEM ||
            !AppendUnit(path, count, used, '\\'))
            return 0;
        size_t length = ItemName(item, itemSize, decodeAnsi, path + *used, count - *used);
        if (length == 0)
            return 0;
        *used += length;
        ++names;
    }
    if (from == 0)
        return index >= 2 && (names != 0 || AppendUnit(path, count, used, '\\'));
    return names != 0;
}

uint16_t FoldAscii(uint16_t unit)
{
    return unit >= 'a' && unit <= 'z' ? (uint16_t)(unit - 'a' + 'A') : unit;
}

// The same path, ASCII letters in either case (as the file system compares them; a
// name that differs only in another script's case counts as another).
int SameUnits(const uint16_t* a, size_t aLength, const uint16_t* b, size_t bLength)
{
    if (aLength != bLength)
        return 0;
    for (size_t i = 0; i < aLength; ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return 0;
    return 1;
}

// Whether the list, from its start or anchored to a folder's current place, names
// `target`.
int ListNames(ItemList list, const unsigned char* knownId, uint32_t specialId, size_t anchor,
              ShellLinkAnsiDecoder decodeAnsi, ShellLinkFolderResolver resolveFolder,
              const uint16_t* target, size_t length)
{
    uint16_t path[SHELL_LINK_PATH_UNITS];
    size_t used = 0;
    if (anchor != 0)
    {
        if (resolveFolder == NULL)
            return 0;
        used = resolveFolder(knownId, specialId, path, SHELL_LINK_PATH_UNITS - 1);
        if (used == 0 || used >= SHELL_LINK_PATH_UNITS)
            return 0;
        if (path[used - 1] == '\\')
            --used;
    }
    return ListPath(list, anchor, decodeAnsi, path, SHELL_LINK_PATH_UNITS, &used) &&
           SameUnits(path, used, target, length);
}

// The strings after the link info, each a count and that many characters.
int SkipStringData(const unsigned char* bytes, size_t size, uint32_t flags, size_t* position)
{
    size_t unit = (flags & IS_UNICODE) ? 2 : 1;
    for (size_t i = 0; i < sizeof StringDataFlags / sizeof StringDataFlags[0]; ++i)
    {
        if (!(flags & StringDataFlags[i]))
            continue;
        if (size - *position < 2)
            return 0;
        size_t characters = Read16(bytes + *position);
        *position += 2;
        if ((size - *position) / unit < characters)
            return 0;
        *position += characters * unit;
    }
    return 1;
}

// The extra data up to its terminal block: nothing that sends the shell elsewhere, and
// every folder block naming `target` too.
int CheckExtraData(const unsigned char* bytes, size_t size, size_t position, const ItemList* list,
                   ShellLinkAnsiDecoder decodeAnsi, ShellLinkFolderResolver resolveFolder,
                   const uint16_t* target, size_t length)
{
    for (;;)
    {
        if (size - position < 4)
            return 0;
        size_t blockSize = Read32(bytes + position);
        if (blockSize < 4)
            return 1;
        if (blockSize < EXTRA_BLOCK_MIN || blockSize > size - position)
            return 0;
        const unsigned char* block = bytes + position;
        uint32_t signature = Read32(block + EXTRA_BLOCK_SIGNATURE);
        if (signature == ENVIRONMENT_BLOCK || signature == DARWIN_BLOCK ||
            signature == SECOND_ID_LIST_BLOCK)
            return 0;
        // A folder block anchors the list at an item after its first.
        if (signature == KNOWN_FOLDER_BLOCK &&
            (blockSize != KNOWN_FOLDER_BLOCK_SIZE || list == NULL ||
             Read32(block + KNOWN_FOLDER_ANCHOR) == 0 ||
             !ListNames(*list, block + KNOWN_FOLDER_ID, 0, Read32(block + KNOWN_FOLDER_ANCHOR),
                        decodeAnsi, resolveFolder, target, length)))
            return 0;
        if (signature == SPECIAL_FOLDER_BLOCK &&
            (blockSize != SPECIAL_FOLDER_BLOCK_SIZE || list == NULL ||
             Read32(block + SPECIAL_FOLDER_ANCHOR) == 0 ||
             !ListNames(*list, NULL, Read32(block + SPECIAL_FOLDER_ID),
                        Read32(block + SPECIAL_FOLDER_ANCHOR), decodeAnsi, resolveFolder, target,
                        length)))
            return 0;
        position += blockSize;
    }
}

} // namespace

size_t ParseShellLinkTarget(const unsigned char* bytes, size_t size,
                            ShellLinkAnsiDecoder decodeAnsi, ShellLinkFolderResolver resolveFolder,
                            uint16_t* target, size_t count)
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
    // An environment-variable target or an installer's link opens what they say.
    if (!(flags & HAS_LINK_INFO) || (flags & (FORCE_NO_LINK_INFO | HAS_EXP_STRING | HAS_DARWIN_ID)))
        return 0;
    size_t position = SHELL_LINK_HEADER_SIZE;
    ItemList list = {NULL, 0};
    int hasList = (flags & HAS_LINK_TARGET_ID_LIST) != 0;
    if (hasList)
    {
        if (!SkipIdList(bytes, size, &position))
            return 0;
        list.items = bytes + SHELL_LINK_HEADER_SIZE + 2;
        list.size = position - SHELL_LINK_HEADER_SIZE - 2;
    }
    size_t length = ReadLinkInfo(bytes + position, size - position, decodeAnsi, target, count);
    // ReadLinkInfo checked the block's size against what is left.
    if (length != 0)
        position += Read32(bytes + position);
    if (length == 0 || !SkipStringData(bytes, size, flags, &position) ||
        (hasList && !ListNames(list, NULL, 0, 0, decodeAnsi, resolveFolder, target, length)) ||
        !CheckExtraData(bytes, size, position, hasList ? &list : NULL, decodeAnsi, resolveFolder,
                        target, length))
        length = 0;
    // A path decoded only in part, or one the shell would not open, is not left behind.
    target[length] = 0;
    return length;
}
