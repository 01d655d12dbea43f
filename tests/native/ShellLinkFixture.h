// tests/native/ShellLinkFixture.h: shell links for the link reader's tests: the ones
// Wine's shell link object wrote (fixtures/), and links laid out field by field.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace linkfixture
{

// A file of fixtures/ (the folder is given at build time); empty when it is missing.
// wine-setup-win64.lnk and wine-setup-win32.lnk are what Wine 8's shell link object
// saves (SetPath, then IPersistStream::Save, as the setup's ShortcutWriter does) for the
// setup's product on a 64-bit and a 32-bit machine, the file there; Wine 10 saves the
// same bytes but for the items' file times. wine-item-id-list-only.lnk holds the item
// list of My Computer (SetIDList) and no link info. The uninstaller's Wine tests write
// and read the setup's shortcut again on whatever Wine runs them.
std::string ReadFixture(const char* name);

// A built link: the header, an item-ID list, the link-info block, no string data and an
// extra-data list of `extraData` and its terminal block. The Unicode strings are written
// only where `unicode` asks. The item list names the link-info path (or `listPath`
// where it is given): My Computer, the drive, then an item per name whose own name is
// "A" and whose long name is in its extension block, laid out as Wine's shell writes it
// or, with `windowsItems`, as Windows' does (a signed block of version 9).
struct LinkLayout
{
    bool idList = true;           // an item-ID list before the link info
    bool windowsItems = false;    // the items' extension blocks as Windows writes them
    std::u16string listPath;      // what the list names, when not the link-info path
    std::string extraData;        // extra-data blocks before the terminal one
    bool unicode = false;         // link-info header 0x24, with the Unicode strings
    bool unicodeLabel = false;    // the volume's label as a Unicode string
    std::string ansiBase;         // LocalBasePath
    std::string ansiSuffix;       // CommonPathSuffix
    std::u16string unicodeBase;   // LocalBasePathUnicode
    std::u16string unicodeSuffix; // CommonPathSuffixUnicode
};

// Where the fields of a built link lie, from the file's start.
struct BuiltLink
{
    std::string bytes;
    size_t idList = 0;   // IDListSize (when there is a list)
    size_t linkInfo = 0; // LinkInfoSize, the block's start
    size_t volume = 0;   // VolumeIDSize
    size_t ansiBase = 0, ansiSuffix = 0, unicodeBase = 0, unicodeSuffix = 0; // the strings
    size_t linkInfoEnd = 0; // the first byte after the block
};
BuiltLink BuildLink(const LinkLayout& layout);

// The bytes of one item of a file system's for `name`, as BuildLink lays it out.
std::string FileSystemItem(const std::u16string& name, bool last, bool windows);

// The folders the tests anchor links to: this known folder ID and special folder (CSIDL)
// lie at KnownFolderPath; every other one is unknown.
extern const unsigned char KnownFolderId[16];
const uint32_t SpecialFolderId = 0x26; // the program files folder
extern const char KnownFolderPath[];
size_t ResolveFolder(const unsigned char* knownId, uint32_t specialId, uint16_t* out, size_t count);
// A known-folder block or special-folder block anchoring the list at byte `offset`.
std::string KnownFolderBlock(const unsigned char* id, uint32_t offset);
std::string SpecialFolderBlock(uint32_t id, uint32_t offset);

// Little-endian stores into a link.
void Store16(std::string& bytes, size_t at, uint32_t value);
void Store32(std::string& bytes, size_t at, uint32_t value);

// The ANSI decoder of the tests: 7-bit text only, byte for unit.
size_t DecodeAscii(const char* ansi, size_t length, uint16_t* out, size_t count);

std::u16string Utf16(const std::string& ascii);

} // namespace linkfixture
