// tests/native/ShellLinkFixture.cpp: shell links laid out as the format describes.
#include "ShellLinkFixture.h"

#include <stdio.h>

namespace linkfixture
{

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

void Store16(std::string& bytes, size_t at, uint32_t value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void Store32(std::string& bytes, size_t at, uint32_t value)
{
    Store16(bytes, at, value & 0xFFFF);
    Store16(bytes, at + 2, value >> 16);
}

static uint32_t Load(const std::string& bytes, size_t at, int width)
{
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

static void Append32(std::string& bytes, uint32_t value)
{
    bytes.append(4, '\0');
    Store32(bytes, bytes.size() - 4, value);
}

static void AppendUnicode(std::string& bytes, const std::u16string& text)
{
    for (char16_t unit : text)
    {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    bytes.append(2, '\0');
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
    b.append(0x4C - b.size(), '\0');
    if (layout.idList)
    {
        // A root item and a second one, then the terminator.
        link.idList = b.size();
        const char items[] = "\x14\x00\x1F\x00\xE0\x4F\xD0\x20\xEA\x3A\x69\x10\xA2\xD8\x08\x00"
                             "\x2B\x30\x30\x9D\x06\x00\x2F\x43\x3A\x00\x00\x00";
        std::string list(items, sizeof items - 1);
        b.append(2, '\0');
        Store16(b, link.idList, static_cast<uint32_t>(list.size()));
        b += list;
    }
    link.linkInfo = b.size();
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
        Append32(block, 0x10);
        block += "DISK";
        block.push_back('\0');
    }
    Store32(block, volume, static_cast<uint32_t>(block.size() - volume));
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
    Store32(block, 20, 0);
    Store32(block, 24, static_cast<uint32_t>(ansiSuffix));
    b += block;
    link.linkInfoEnd = b.size();
    link.volume = link.linkInfo + volume;
    link.ansiBase = link.linkInfo + ansiBase;
    link.ansiSuffix = link.linkInfo + ansiSuffix;
    link.unicodeBase = layout.unicode ? link.linkInfo + unicodeBase : 0;
    link.unicodeSuffix = layout.unicode ? link.linkInfo + unicodeSuffix : 0;
    // No string data; the extra data ends with its terminal block.
    Append32(b, 0);
    return link;
}

size_t LinkInfoEnd(const std::string& link)
{
    size_t position = 0x4C;
    if (Load(link, 20, 4) & 1)
        position += 2 + Load(link, position, 2);
    return position + Load(link, position, 4);
}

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

std::u16string Utf16(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

} // namespace linkfixture
