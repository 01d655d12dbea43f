// tests/native/ShellLinkFixture.cpp: shell links laid out as the format describes.
#include "ShellLinkFixture.h"

#include <stdio.h>

namespace linkfixture
{

// Builds shell links as byte strings for tests. BuildLink lays down the header, an optional item
// list, the link info block and the extra data in that order, and returns the bytes with the
// offsets of their parts. Sizes and offsets not known yet are written as zeros and stored once the
// part is complete. ResolveFolder and DecodeAscii do folder lookup and text decoding with fixed
// answers, returning 0 on failure, and ReadFixture loads a stored file or gives an empty string
// when it cannot be opened.
std::string ReadFixture(const char* name)
{
    std::string path = std::string(CORVANE_LINK_FIXTURES) + "/" + name;
    std::string bytes;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == NULL)
        return bytes;
    char buffer[4096];
    size_t read;
    while ((read = fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, read);
    fclose(file);
    return bytes;
}

// Overwrites two bytes that must already be there, low byte first on any host: 0x1234 becomes 34
// 12. Higher bits are dropped.
void Store16(std::string& bytes, size_t at, uint32_t value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// Low half first, so 0x1234ABCD is stored as CD AB 34 12.
void Store32(std::string& bytes, size_t at, uint32_t value)
{
    Store16(bytes, at, value & 0xFFFF);
    Store16(bytes, at + 2, value >> 16);
}

// Grows the string before storing, since Store32 only overwrites.
static void Append32(std::string& bytes, uint32_t value)
{
    bytes.append(4, '\0');
    Store32(bytes, bytes.size() - 4, value);
}

// Writes each unit low byte first and ends with a two-byte null. A surrogate pair goes through as
// its two units.
static void AppendUnicode(std::string& bytes, const std::u16string& text)
{
    for (char16_t unit : text)
    {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    bytes.append(2, '\0');
}

// The one known folder id that ResolveFolder answers, in the byte order used inside a block.
const unsigned char KnownFolderId[16] = {0xEF, 0x40, 0x5A, 0x90, 0xFB, 0xA0, 0xFC, 0x4B,
                                         0x87, 0x4A, 0xC0, 0xF2, 0xE0, 0xB9, 0xFA, 0x8E};
const char KnownFolderPath[] = "C:\\Program Files";

// A known id decides alone: if it is given and does not match, the result is 0 even when specialId
// would fit. The path is written without a null, and its 16 units must fit, so a count of 15 gives
// 0.
size_t ResolveFolder(const unsigned char* knownId, uint32_t specialId, uint16_t* out, size_t count)
{
    bool known =
        knownId != NULL && std::string(reinterpret_cast<const char*>(knownId), 16) ==
                               std::string(reinterpret_cast<const char*>(KnownFolderId), 16);
    bool special = knownId == NULL && specialId == SpecialFolderId;
    size_t length = sizeof KnownFolderPath - 1;
    if (!(known || special) || length > count)
        return 0;
    for (size_t i = 0; i < length; ++i)
        out[i] = static_cast<unsigned char>(KnownFolderPath[i]);
    return length;
}

static void Append16(std::string& bytes, uint32_t value)
{
    bytes.append(2, '\0');
    Store16(bytes, bytes.size() - 2, value);
}

// Builds one item: a fixed part, a short name, then an extension block with the long name. The
// short name is deliberately a different one, so a reader that takes it instead of the long name
// is noticed.
std::string FileSystemItem(const std::u16string& name, bool last, bool windows)
{
    std::string item(2, '\0');
    item.push_back(last ? 0x32 : 0x31);
    item.append(11, '\0'); // size, date and time, attributes
    item += "A";           // the own name, not the one meant
    item.push_back('\0');
    // The block starts at 2 + 1 + 11 + 2 = 16, an even offset.
    size_t extension = item.size();
    Append16(item, 0); // the block's size, below
    if (windows)
    {
        Append16(item, 9);
        Append32(item, 0xBEEF0004u);
        Append32(item, 0);
        Append32(item, 0);
        Append16(item, 0x2E);
        // The fields so far take 18 bytes, so 28 zeros bring the name to 0x2E from the block's
        // start, the offset stored just above.
        item.append(0x2E - 18, '\0');
    }
    else
    {
        // The shorter form has its name 0x14 bytes into the block, with zeros between the size and
        // the name.
        item.append(0x14 - 2, '\0');
    }
    AppendUnicode(item, name);
    // The last two bytes of the item tell where the block starts, and they count in both sizes
    // below. These are 16-bit fields, so an item must stay below 64 KiB.
    Append16(item, static_cast<uint32_t>(extension));
    Store16(item, extension, static_cast<uint32_t>(item.size() - extension));
    Store16(item, 0, static_cast<uint32_t>(item.size()));
    return item;
}

// My Computer, the drive and an item per name of `path` ("X:\..."); a path without a
// drive gets the drive item alone.
static std::string ItemList(const std::u16string& path, bool windows)
{
    // The length of 20 is given because the bytes contain nulls. It equals the size in the first
    // two bytes, 0x14.
    std::string list("\x14\x00\x1F\x50\xE0\x4F\xD0\x20\xEA\x3A\x69\x10\xA2\xD8\x08\x00"
                     "\x2B\x30\x30\x9D",
                     20);
    std::string drive(0x19, '\0');
    Store16(drive, 0, 0x19);
    drive[2] = 0x2F;
    // Needs a letter, a colon and a backslash; anything else falls back to drive C with no names
    // after it.
    bool hasDrive = path.size() >= 3 && path[1] == u':' && path[2] == u'\\';
    drive[3] = hasDrive ? static_cast<char>(path[0]) : 'C';
    drive[4] = ':';
    drive[5] = '\\';
    list += drive;
    if (hasDrive)
    {
        size_t start = 3;
        while (start < path.size())
        {
            size_t end = path.find(u'\\', start);
            if (end == std::u16string::npos)
                end = path.size();
            // Skips the empty name between doubled backslashes. For C:\T\a.exe the items are T and
            // then a.exe, marked last because it ends the path. After a trailing backslash no item
            // is marked last.
            if (end > start)
                list +=
                    FileSystemItem(path.substr(start, end - start), end == path.size(), windows);
            start = end + 1;
        }
    }
    // An item size of zero ends the list.
    list.append(2, '\0');
    return list;
}

// The size 0x1C is 4 + 4 + 16 + 4, so id must point to 16 bytes.
std::string KnownFolderBlock(const unsigned char* id, uint32_t offset)
{
    std::string block;
    Append32(block, 0x1C);
    Append32(block, 0xA000000Bu);
    block.append(reinterpret_cast<const char*>(id), 16);
    Append32(block, offset);
    return block;
}

// The size 0x10 covers the four 4-byte fields.
std::string SpecialFolderBlock(uint32_t id, uint32_t offset)
{
    std::string block;
    Append32(block, 0x10);
    Append32(block, 0xA0000005u);
    Append32(block, id);
    Append32(block, offset);
    return block;
}

BuiltLink BuildLink(const LinkLayout& layout)
{
    static const unsigned char header[20] = {0x4C, 0, 0,    0, 0x01, 0x14, 0x02, 0, 0, 0,
                                             0,    0, 0xC0, 0, 0,    0,    0,    0, 0, 0x46};
    BuiltLink link;
    std::string& b = link.bytes;
    b.assign(reinterpret_cast<const char*>(header), sizeof header);
    // HasLinkInfo, IsUnicode, and the list when there is one.
    Append32(b, 0x82u | (layout.idList ? 1u : 0u));
    // Zeros fill the header up to 0x4C, the size in its first field: 24 bytes are written so far
    // and 52 follow.
    b.append(0x4C - b.size(), '\0');
    if (layout.idList)
    {
        // Points at the list's two-byte size, not at its first item.
        link.idList = b.size();
        std::u16string path = layout.unicode ? layout.unicodeBase + layout.unicodeSuffix
                                             : Utf16(layout.ansiBase + layout.ansiSuffix);
        // A listPath makes the list name another target than the link info does.
        std::string list =
            ItemList(layout.listPath.empty() ? path : layout.listPath, layout.windowsItems);
        b.append(2, '\0');
        // The size counts the items and the closing zero, but not these two bytes.
        Store16(b, link.idList, static_cast<uint32_t>(list.size()));
        b += list;
    }
    link.linkInfo = b.size();
    // The Unicode form needs 8 bytes more for its two extra offsets, stored at 0x1C and 0x20.
    size_t headerSize = layout.unicode ? 0x24 : 0x1C;
    std::string block(headerSize, '\0');
    // The volume: size, fixed drive, serial, label.
    size_t volume = block.size();
    Append32(block, 0);
    Append32(block, 3);
    Append32(block, 0x1234ABCD);
    if (layout.unicodeLabel)
    {
        Append32(block, 0x14);
        Append32(block, 0x18);
        AppendUnicode(block, Utf16("DISK"));
    }
    else
    {
        // The label follows the four fields, 16 bytes into the volume part.
        Append32(block, 0x10);
        block += "DISK";
        block.push_back('\0');
    }
    Store32(block, volume, static_cast<uint32_t>(block.size() - volume));
    // These offsets count from the start of the block, as the format wants. They become offsets
    // into the whole link only at the end.
    size_t ansiBase = block.size();
    block += layout.ansiBase;
    block.push_back('\0');
    size_t ansiSuffix = block.size();
    block += layout.ansiSuffix;
    block.push_back('\0');
    size_t unicodeBase = 0, unicodeSuffix = 0;
    if (layout.unicode)
    {
        unicodeBase = block.size();
        AppendUnicode(block, layout.unicodeBase);
        unicodeSuffix = block.size();
        AppendUnicode(block, layout.unicodeSuffix);
        Store32(block, 0x1C, static_cast<uint32_t>(unicodeBase));
        Store32(block, 0x20, static_cast<uint32_t>(unicodeSuffix));
    }
    Store32(block, 0, static_cast<uint32_t>(block.size()));
    Store32(block, 4, static_cast<uint32_t>(headerSize));
    Store32(block, 8, 1); // VolumeIDAndLocalBasePath
    Store32(block, 12, static_cast<uint32_t>(volume));
    Store32(block, 16, static_cast<uint32_t>(ansiBase));
    // Zero means there is no network part.
    Store32(block, 20, 0);
    Store32(block, 24, static_cast<uint32_t>(ansiSuffix));
    b += block;
    link.linkInfoEnd = b.size();
    link.volume = link.linkInfo + volume;
    link.ansiBase = link.linkInfo + ansiBase;
    link.ansiSuffix = link.linkInfo + ansiSuffix;
    // Zero stands for a text that the layout does not have.
    link.unicodeBase = layout.unicode ? link.linkInfo + unicodeBase : 0;
    link.unicodeSuffix = layout.unicode ? link.linkInfo + unicodeSuffix : 0;
    // No string data; the extra data ends with its terminal block.
    b += layout.extraData;
    Append32(b, 0);
    return link;
}

// Gives 0 when the output is too small or a byte is not ASCII; units before such a byte have been
// written by then. An empty input gives 0 as well.
size_t DecodeAscii(const char* ansi, size_t length, uint16_t* out, size_t count)
{
    if (length > count)
        return 0;
    for (size_t i = 0; i < length; ++i)
    {
        unsigned char c = static_cast<unsigned char>(ansi[i]);
        if (c >= 0x80)
            return 0;
        out[i] = c;
    }
    return length;
}

// Widens char by char, so it is for ASCII only: where char is signed, a higher byte would turn
// into 0xFFxx.
std::u16string Utf16(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

} // namespace linkfixture
