// tests/native/ShellLinkFormatTest.cpp: ParseShellLinkTarget over the links Wine's shell
// link object wrote and over links laid out field by field: the paths it reads, every
// link cut short, every size and offset made to lie, and links whose item list, folder
// blocks or environment block make the shell open something else than their link info. Built
// natively (with sanitizers) and for the target (run under Wine).
#include <gtest/gtest.h>

#include "ShellLinkFixture.h"
#include "common/ShellLinkFormat.h"

#include <string>
#include <vector>

namespace
{

using linkfixture::BuildLink;
using linkfixture::BuiltLink;
using linkfixture::DecodeAscii;
using linkfixture::LinkLayout;
using linkfixture::ReadFixture;
using linkfixture::Store16;
using linkfixture::Store32;
using linkfixture::Utf16;

// The buffer size in units that Parse uses unless told otherwise. It takes a path of 259 units and
// its terminator, which is why the tables hold paths of 259 that must be read and paths of 260
// that must be refused.
const size_t PathUnits = 260;

// What one call of the reader gave: the length it returned and, separately, the text found in the
// buffer. The tests check both, so a returned 0 with part of a path left behind, or a length that
// disagrees with the text, fails.
struct Parsed
{
    size_t length;
    std::u16string target; // up to the terminator
};

// Runs the reader with the fixture's folder resolver on a buffer of `count` units and reads the
// buffer back. The tests that need no resolver or a buffer of 0 units call ParseShellLinkTarget
// directly instead.
Parsed Parse(const std::string& link, size_t count = PathUnits,
             ShellLinkAnsiDecoder decoder = DecodeAscii)
{
    // Filled, so that a path left in part shows.
    std::vector<uint16_t> units(count, 'x');
    Parsed parsed;
    parsed.length =
        ParseShellLinkTarget(reinterpret_cast<const unsigned char*>(link.data()), link.size(),
                             decoder, linkfixture::ResolveFolder, units.data(), count);
    // Bounded by count as well as by the terminator: a buffer left full of 'x' gives a target of
    // count characters, not a read past the vector.
    for (size_t i = 0; i < count && units[i] != 0; ++i)
        parsed.target.push_back(static_cast<char16_t>(units[i]));
    return parsed;
}

// For failure messages only: each unit is cut to its low byte, so U+010C prints as byte 0x0C.
// Comparisons are made on the UTF-16 text, never on this.
std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// The targets held by the two Wine fixtures, so these strings and the fixture files must change
// together. The 32-bit one is also the path of most built links; its length is taken as sizeof
// less one, 51, to leave out the literal's terminator.
const char SetupTarget64[] = "C:\\Program Files (x86)\\TOLVA\\CorvaneVer.1.0.0\\Corvane.exe";
const char SetupTarget32[] = "C:\\Program Files\\TOLVA\\CorvaneVer.1.0.0\\Corvane.exe";

// Leaves listPath empty, so the item list names the same path as the link info; the tests then
// change one thing at a time from a link that agrees with itself.
LinkLayout AnsiLayout(const std::string& path, bool idList = true)
{
    LinkLayout layout;
    layout.idList = idList;
    layout.ansiBase = path;
    return layout;
}

// The Unicode path differs from the ANSI one, as a path outside the ANSI code page does.
LinkLayout UnicodeLayout(const std::u16string& path, bool idList = true)
{
    LinkLayout layout;
    layout.idList = idList;
    // Without this the builder leaves the Unicode strings out, and unicodeBase below would have no
    // effect.
    layout.unicode = true;
    // Deliberately a different string from the Unicode path: a reader that took the ANSI path
    // would return another target and fail the comparison.
    layout.ansiBase = "C:\\PROGRA~1\\TOLVA\\?ORVANE\\CORVANE.EXE";
    layout.unicodeBase = path;
    return layout;
}

// U+0100 and U+5100 have a zero low byte: only a whole zero unit ends the string.
const std::u16string UnicodePath =
    u"C:\\Program Files\\TOLVA\\\u010Corvane \u88FD\u54C1\u0100\u5100\\Corvane.exe";

// A table row. A row that must be read carries the exact path expected; in the tables of refused
// links the target stays empty, and those tests check for length 0 and an empty buffer without
// consulting it.
struct Link
{
    const char* name;
    std::string bytes;
    std::u16string target; // empty: no local path in the link
};

// Where the setup's 32-bit target's item "TOLVA", the first after the program files
// folder, starts in the list (the folder blocks' anchor).
uint32_t AfterProgramFiles(bool windows)
{
    // Counted from the list's first item, not from IDListSize: 20 bytes of My Computer, 0x19 of
    // the drive, then the "Program Files" item. That item's size depends on the layout, so
    // `windows` must match the windowsItems of the link the block goes into, or the anchor falls
    // inside an item.
    return static_cast<uint32_t>(
        20 + 0x19 + linkfixture::FileSystemItem(u"Program Files", false, windows).size());
}

// Puts any extra-data block, not just a folder anchor, into a link that is otherwise readable, so
// that what the reader answers turns on the block. An empty block leaves only the terminal one.
LinkLayout Anchored(const std::string& block, bool windows = false)
{
    LinkLayout layout = AnsiLayout(SetupTarget32);
    layout.windowsItems = windows;
    layout.extraData = block;
    return layout;
}

// The links the reader must accept, shared by two tests: one compares the path read, the other
// cuts each link at every byte and expects a refusal. A new row must therefore be a link that
// becomes unreadable with its last byte gone.
std::vector<Link> ReadableLinks()
{
    LinkLayout suffix = AnsiLayout("C:\\Program Files\\TOLVA\\");
    // Base and suffix are joined as they stand: the base ends in a backslash here, so the expected
    // path has exactly one between folder and file name.
    suffix.ansiSuffix = "Corvane.exe";
    LinkLayout unicodeSuffix = UnicodeLayout(u"C:\\Program Files\\TOLVA\\");
    unicodeSuffix.unicodeSuffix = u"\u010Corvane.exe";
    LinkLayout unicodeLabel = AnsiLayout(SetupTarget32);
    // Only the volume's label becomes Unicode; the path stays ANSI, so the link shows that the
    // label's form does not decide which path is read.
    unicodeLabel.unicodeLabel = true;
    // The literal of the 12-byte block is given its length because its zero bytes would otherwise
    // end the string after the first character. The two longest rows are 3 + 256 = 259 units,
    // which with the terminator fill PathUnits to the last unit.
    return {
        {"Wine's link to the setup's target, 64-bit machine", ReadFixture("wine-setup-win64.lnk"),
         Utf16(SetupTarget64)},
        {"Wine's link to the setup's target, 32-bit machine", ReadFixture("wine-setup-win32.lnk"),
         Utf16(SetupTarget32)},
        {"ANSI path after an item-ID list", BuildLink(AnsiLayout(SetupTarget32)).bytes,
         Utf16(SetupTarget32)},
        {"ANSI path, no item-ID list", BuildLink(AnsiLayout(SetupTarget32, false)).bytes,
         Utf16(SetupTarget32)},
        {"Unicode path preferred to the ANSI one", BuildLink(UnicodeLayout(UnicodePath)).bytes,
         UnicodePath},
        {"Unicode path, no item-ID list", BuildLink(UnicodeLayout(UnicodePath, false)).bytes,
         UnicodePath},
        {"ANSI common path suffix appended", BuildLink(suffix).bytes,
         u"C:\\Program Files\\TOLVA\\Corvane.exe"},
        {"Unicode common path suffix appended", BuildLink(unicodeSuffix).bytes,
         u"C:\\Program Files\\TOLVA\\\u010Corvane.exe"},
        {"volume label in Unicode", BuildLink(unicodeLabel).bytes, Utf16(SetupTarget32)},
        {"items laid out as Windows writes them", BuildLink(Anchored(std::string(), true)).bytes,
         Utf16(SetupTarget32)},
        {"anchored to the known folder where it lies",
         BuildLink(Anchored(linkfixture::KnownFolderBlock(linkfixture::KnownFolderId,
                                                          AfterProgramFiles(true)),
                            true))
             .bytes,
         Utf16(SetupTarget32)},
        {"anchored to the special folder where it lies",
         BuildLink(Anchored(linkfixture::SpecialFolderBlock(linkfixture::SpecialFolderId,
                                                            AfterProgramFiles(false))))
             .bytes,
         Utf16(SetupTarget32)},
        {"a block of no consequence before the terminal one",
         BuildLink(Anchored(std::string("\x0C\0\0\0\x03\0\0\xA0\0\0\0\0", 12))).bytes,
         Utf16(SetupTarget32)},
        {"ANSI path of 259 characters", BuildLink(AnsiLayout("C:\\" + std::string(256, 'a'))).bytes,
         u"C:\\" + std::u16string(256, u'a')},
        {"Unicode path of 259 units",
         BuildLink(UnicodeLayout(u"C:\\" + std::u16string(256, u'\u00E9'))).bytes,
         u"C:\\" + std::u16string(256, u'\u00E9')},
    };
}

// ReadFixture returns an empty string for a missing file, and an empty link is refused like a bad
// one. Tests that expect a refusal, or that loop over a link's bytes, would then pass without
// testing anything; this test makes the absence show. 0x4C is the size of a link's header, so each
// file must hold more than that.
TEST(ShellLinkFormat, FixturesAreThere)
{
    EXPECT_GT(ReadFixture("wine-setup-win64.lnk").size(), 0x4Cu);
    EXPECT_GT(ReadFixture("wine-setup-win32.lnk").size(), 0x4Cu);
    EXPECT_GT(ReadFixture("wine-item-id-list-only.lnk").size(), 0x4Cu);
}

TEST(ShellLinkFormat, ReadsTheLocalPathOfEachLink)
{
    for (const Link& link : ReadableLinks())
    {
        Parsed parsed = Parse(link.bytes);
        // The returned length does not count the terminator, so it equals the size of the expected
        // text.
        EXPECT_EQ(link.target.size(), parsed.length) << link.name;
        EXPECT_TRUE(link.target == parsed.target) << link.name << ": " << Narrow(parsed.target);
    }
}

// The reader walks a link to its extra data's terminal block: cut anywhere, it is no
// link of a local path (its end might have sent the shell elsewhere).
TEST(ShellLinkFormat, ALinkCutShortAnywhereIsRefused)
{
    for (const Link& link : ReadableLinks())
    {
        // Starts at 0, the empty file, and stops one short of the full size, since the whole link
        // is readable. The last cut takes a single byte off the extra data's terminal block.
        for (size_t cut = 0; cut < link.bytes.size(); ++cut)
        {
            Parsed parsed = Parse(link.bytes.substr(0, cut));
            EXPECT_EQ(0u, parsed.length) << link.name << ", cut at " << cut;
            EXPECT_TRUE(parsed.target.empty()) << link.name << ", cut at " << cut;
        }
    }
}

// Links that hold no usable local path, or one too long for the buffer, and bytes that are no link
// at all. Each must return 0 and leave the buffer empty.
TEST(ShellLinkFormat, LinksWithoutALocalPathAreRefused)
{
    LinkLayout empty = AnsiLayout("");
    LinkLayout emptyUnicode = UnicodeLayout(u"");
    const Link links[] = {
        {"Wine's link holding only an item-ID list", ReadFixture("wine-item-id-list-only.lnk"),
         u""},
        {"ANSI path of 260 characters", BuildLink(AnsiLayout("C:\\" + std::string(257, 'a'))).bytes,
         u""},
        {"Unicode path of 260 units",
         BuildLink(UnicodeLayout(u"C:\\" + std::u16string(257, u'a'))).bytes, u""},
        {"suffix makes the path 260 characters",
         []
         {
             // 3 + 247 = 250 characters fit by themselves, and so does the suffix of 10; joined
             // they make 260 and leave no room for the terminator. The limit has to be checked on
             // the sum, not on each part.
             LinkLayout layout = AnsiLayout("C:\\" + std::string(247, 'a'));
             layout.ansiSuffix = std::string(10, 'b');
             return BuildLink(layout).bytes;
         }(),
         u""},
        {"bytes after the item-ID list's terminator",
         []
         {
             BuiltLink link = BuildLink(AnsiLayout(SetupTarget32));
             std::string bytes = link.bytes;
             // The list ends where the link info starts, so the two zero bytes go in after the
             // list's terminator and move the link info along by two.
             bytes.insert(link.linkInfo, 2, '\0');
             // IDListSize does not count its own two bytes: it was linkInfo - idList - 2, and with
             // the two bytes added it is linkInfo - idList. The size is thus true and the link
             // info is where it says; what remains wrong is the slack behind the terminator.
             Store16(bytes, link.idList, static_cast<uint32_t>(link.linkInfo - link.idList));
             return bytes;
         }(),
         u""},
        {"empty path", BuildLink(empty).bytes, u""},
        {"empty Unicode path", BuildLink(emptyUnicode).bytes, u""},
        {"ANSI path the code page cannot take", BuildLink(AnsiLayout("C:\\\xE9t\xE9.exe")).bytes,
         u""},
        {"nothing", std::string(), u""},
        {"a header of zeros", std::string(0x4C, '\0'), u""},
        {"text", std::string(200, 'L'), u""},
    };
    for (const Link& link : links)
    {
        Parsed parsed = Parse(link.bytes);
        EXPECT_EQ(0u, parsed.length) << link.name;
        EXPECT_TRUE(parsed.target.empty()) << link.name << ": " << Narrow(parsed.target);
    }
}

TEST(ShellLinkFormat, AnAnsiPathNeedsADecoderAndAUnicodeOneDoesNot)
{
    // The fixture's path is ANSI, so without a decoder there is nothing to read it with. The
    // Unicode link below also carries an ANSI path, and its missing decoder must not matter.
    EXPECT_EQ(0u, Parse(ReadFixture("wine-setup-win32.lnk"), PathUnits, NULL).length);
    EXPECT_TRUE(UnicodePath ==
                Parse(BuildLink(UnicodeLayout(UnicodePath)).bytes, PathUnits, NULL).target);
}

// An environment-variable block: the shell opens the path it holds.
std::string EnvironmentBlock(const std::string& path)
{
    // 0x314 bytes: 4 of size, 4 of signature, 260 of ANSI path and 260 UTF-16 units. The zero fill
    // supplies the terminators and the high byte of each unit, so `path` must be 7-bit text
    // shorter than 260 characters.
    std::string block(0x314, '\0');
    Store32(block, 0, 0x314);
    Store32(block, 4, 0xA0000001u);
    // Replaces as many bytes as it writes, which keeps the block at its declared size.
    block.replace(8, path.size(), path);
    // The Unicode copy starts at 8 + 260 = 0x10C; character i goes to the low byte of unit i, for
    // example the ':' of "C:" to 0x10E.
    for (size_t i = 0; i < path.size(); ++i)
        block[0x10C + 2 * i] = path[i];
    return block;
}

// The link info keeps naming the setup's target while the item list names `path`, so a reader that
// trusted the link info alone would accept the link.
LinkLayout ListLeadingTo(const std::u16string& path)
{
    LinkLayout layout = AnsiLayout(SetupTarget32);
    layout.listPath = path;
    return layout;
}

// Links whose link info names the setup's target while the shell would open another.
TEST(ShellLinkFormat, ALinkTheShellWouldOpenElsewhereIsRefused)
{
    const unsigned char otherId[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    BuiltLink otherRoot = BuildLink(AnsiLayout(SetupTarget32));
    // Past the two bytes of IDListSize and the root item's four (its size, type and sort order)
    // lies the first byte of its class ID. Flipping one bit there makes the root another object
    // without changing any size.
    otherRoot.bytes[otherRoot.idList + 2 + 4] ^= 0x01;
    BuiltLink expanded = BuildLink(AnsiLayout(SetupTarget32));
    // The header's flags are at byte 20. 0x283 is 0x83 (item list, link info, Unicode) with 0x200,
    // the flag of an environment-string target; no such block is added, so the flag alone must be
    // enough to refuse the link.
    Store32(expanded.bytes, 20, 0x283);
    BuiltLink advertised = BuildLink(AnsiLayout(SetupTarget32));
    // The same flags with 0x1000, which marks a link resolved through the installer.
    Store32(advertised.bytes, 20, 0x1083);
    // A block of 10 bytes: size, signature 0xA000000C and a list holding just its two-byte
    // terminator. Even an empty second list is to be refused.
    std::string secondList("\x0A\0\0\0\x0C\0\0\xA0\0\0", 10);
    // Each link differs from a readable one in one respect. Two rows refuse a block that may look
    // harmless: an environment block naming the very same path, and an anchor at 20 + 0x19, the
    // start of the "Program Files" item, where the list has reached the drive but not yet the
    // folder. The last row's block declares 0x40 bytes when fewer are left in the file.
    const Link links[] = {
        {"the item list leads to notepad.exe",
         BuildLink(ListLeadingTo(u"C:\\windows\\notepad.exe")).bytes, u""},
        {"the list's last item names another file",
         BuildLink(ListLeadingTo(u"C:\\Program Files\\TOLVA\\CorvaneVer.1.0.0\\notepad.exe")).bytes,
         u""},
        {"the list names the folder only",
         BuildLink(ListLeadingTo(u"C:\\Program Files\\TOLVA\\CorvaneVer.1.0.0")).bytes, u""},
        {"the list on another drive",
         BuildLink(ListLeadingTo(u"D:\\Program Files\\TOLVA\\CorvaneVer.1.0.0\\Corvane.exe")).bytes,
         u""},
        {"the list in the user's folder",
         BuildLink(ListLeadingTo(u"C:\\Users\\me\\TOLVA\\CorvaneVer.1.0.0\\Corvane.exe")).bytes,
         u""},
        {"the list's root not My Computer", otherRoot.bytes, u""},
        {"an environment block naming notepad.exe",
         BuildLink(Anchored(EnvironmentBlock("C:\\windows\\notepad.exe"))).bytes, u""},
        {"an environment block naming the same path",
         BuildLink(Anchored(EnvironmentBlock(SetupTarget32))).bytes, u""},
        {"the flag of an environment target", expanded.bytes, u""},
        {"an installer's advertised link", advertised.bytes, u""},
        {"a second item list for newer systems", BuildLink(Anchored(secondList)).bytes, u""},
        {"anchored to a known folder that lies elsewhere",
         BuildLink(Anchored(linkfixture::KnownFolderBlock(otherId, AfterProgramFiles(false))))
             .bytes,
         u""},
        {"anchored to the known folder one item too early",
         BuildLink(Anchored(linkfixture::KnownFolderBlock(linkfixture::KnownFolderId, 20 + 0x19)))
             .bytes,
         u""},
        {"anchored inside an item",
         BuildLink(Anchored(linkfixture::KnownFolderBlock(linkfixture::KnownFolderId,
                                                          AfterProgramFiles(false) + 2)))
             .bytes,
         u""},
        {"anchored past the list",
         BuildLink(Anchored(linkfixture::KnownFolderBlock(linkfixture::KnownFolderId, 0x4000)))
             .bytes,
         u""},
        {"anchored to a special folder that lies elsewhere",
         BuildLink(Anchored(linkfixture::SpecialFolderBlock(0x24, AfterProgramFiles(false)))).bytes,
         u""},
        {"a known-folder block of the wrong size",
         [&]
         {
             std::string block = linkfixture::KnownFolderBlock(linkfixture::KnownFolderId,
                                                               AfterProgramFiles(false));
             block.append(4, '\0');
             // The size field follows the added bytes, so the walk over the blocks still arrives
             // at the terminal one; what is wrong is the size for a block of this signature.
             Store32(block, 0, static_cast<uint32_t>(block.size()));
             return BuildLink(Anchored(block)).bytes;
         }(),
         u""},
        {"a known-folder block and no item list",
         [&]
         {
             LinkLayout layout = Anchored(linkfixture::KnownFolderBlock(linkfixture::KnownFolderId,
                                                                        AfterProgramFiles(false)));
             // The block still holds an offset into the list, but there is no list left for it to
             // point into.
             layout.idList = false;
             return BuildLink(layout).bytes;
         }(),
         u""},
        {"an extra-data block past the file's end",
         BuildLink(Anchored(std::string("\x40\0\0\0\x03\0\0\xA0", 8))).bytes, u""},
    };
    // The same links without the lie are read (the rows are meaningful only then).
    ASSERT_EQ(sizeof SetupTarget32 - 1, Parse(BuildLink(AnsiLayout(SetupTarget32)).bytes).length);
    // The check above keeps these refusals from passing for a wrong reason: if the plain link
    // itself were unreadable, each row would be refused whatever it changed.
    for (const Link& link : links)
    {
        Parsed parsed = Parse(link.bytes);
        EXPECT_EQ(0u, parsed.length) << link.name;
        EXPECT_TRUE(parsed.target.empty()) << link.name << ": " << Narrow(parsed.target);
    }
}

// Anchored to a folder the system cannot name, the link is not taken for the setup's.
TEST(ShellLinkFormat, AFolderBlockNeedsAResolver)
{
    std::string link = BuildLink(Anchored(linkfixture::KnownFolderBlock(linkfixture::KnownFolderId,
                                                                        AfterProgramFiles(false))))
                           .bytes;
    uint16_t units[PathUnits];
    // The link is a good one and its anchor is right; the null resolver is the one difference from
    // the call below, which reads the same bytes to their full length.
    EXPECT_EQ(0u, ParseShellLinkTarget(reinterpret_cast<const unsigned char*>(link.data()),
                                       link.size(), DecodeAscii, NULL, units, PathUnits));
    EXPECT_EQ(sizeof SetupTarget32 - 1, Parse(link).length);
}

// The buffer's size is the limit: the path and its terminator fit exactly, or nothing.
TEST(ShellLinkFormat, ThePathFitsTheBufferWithItsTerminatorOrIsRefused)
{
    std::string ansi = BuildLink(AnsiLayout(SetupTarget32)).bytes;
    std::string unicode = BuildLink(UnicodeLayout(UnicodePath)).bytes;
    size_t ansiLength = sizeof SetupTarget32 - 1;
    // The path's 51 characters need 52 units. With 51 the text alone would fit, but not its
    // terminator, and the reader must refuse instead of cutting the path.
    EXPECT_EQ(ansiLength, Parse(ansi, ansiLength + 1).length);
    EXPECT_EQ(0u, Parse(ansi, ansiLength).length);
    // The buffer must start with a 0 as well: a caller that looked at the buffer and not at the
    // length would otherwise take a shortened path for a whole one.
    EXPECT_TRUE(Parse(ansi, ansiLength).target.empty());
    EXPECT_EQ(UnicodePath.size(), Parse(unicode, UnicodePath.size() + 1).length);
    EXPECT_EQ(0u, Parse(unicode, UnicodePath.size()).length);
    EXPECT_TRUE(Parse(unicode, UnicodePath.size()).target.empty());
    // A buffer of 0 units has no room even for the terminator, so the unit must keep its 'x'.
    uint16_t unit = 'x';
    EXPECT_EQ(0u,
              ParseShellLinkTarget(reinterpret_cast<const unsigned char*>(ansi.data()), ansi.size(),
                                   DecodeAscii, linkfixture::ResolveFolder, &unit, 0));
    EXPECT_EQ('x', unit);
}

// One field of a readable link changed. Each table row names the field, where it is,
// and the lie.
struct Lie
{
    const char* name;
    bool unicode;            // the Unicode link rather than the ANSI one
    // A pointer to one of BuiltLink's offset members, so a row can name a block or string before
    // any link is built; the offset is looked up in the link the row is applied to.
    size_t BuiltLink::*base; // the field's block or string; null: the file's start
    size_t at;               // from there
    int width;               // 1, 2 or 4 bytes
    uint32_t value;          // stored; a string's byte when width is 1
};

// Stands for "no member": the row's `at` then counts from the first byte of the header, as in byte
// 20 for the flags.
size_t BuiltLink::*const File = nullptr;

// Where a row has `unicode` set, the field exists only in the larger header of 0x24 bytes, or the
// lie needs the Unicode link: bytes 28 and 32 of an ANSI link's block are already past its
// 0x1C-byte header. The suffixes of both links are empty, so an 'X' on a suffix's first byte
// overwrites its terminator. The class ID row changes byte 19, the last of the ID, from 0x46 to
// 0x47.
const Lie lies[] = {
    {"header size 0x4B", false, File, 0, 4, 0x4B},
    {"header size 0x4D", false, File, 0, 4, 0x4D},
    {"another class ID", false, File, 19, 1, 0x47},
    {"flags without HasLinkInfo", false, File, 20, 4, 0x81},
    {"ForceNoLinkInfo", false, File, 20, 4, 0x183},
    {"IDListSize past the end", false, &BuiltLink::idList, 0, 2, 0xFFFF},
    {"IDListSize one short of the terminator", false, &BuiltLink::idList, 0, 2, 0x1B},
    {"IDListSize one past the terminator", false, &BuiltLink::idList, 0, 2, 0x1D},
    {"IDListSize of 1", false, &BuiltLink::idList, 0, 2, 1},
    {"item size past the list", false, &BuiltLink::idList, 2, 2, 0x40},
    {"item size of 1", false, &BuiltLink::idList, 2, 2, 1},
    {"LinkInfoSize past the end", false, &BuiltLink::linkInfo, 0, 4, 0x7FFFFFFF},
    {"LinkInfoSize of 4 GiB less one", false, &BuiltLink::linkInfo, 0, 4, 0xFFFFFFFF},
    {"LinkInfoSize below its header", false, &BuiltLink::linkInfo, 0, 4, 0x1B},
    {"LinkInfoSize cutting the path's terminator", false, &BuiltLink::linkInfo, 0, 4, 0x4F},
    {"LinkInfoHeaderSize 0x20", false, &BuiltLink::linkInfo, 4, 4, 0x20},
    {"LinkInfoHeaderSize 0", false, &BuiltLink::linkInfo, 4, 4, 0},
    {"LinkInfoHeaderSize past the block", true, &BuiltLink::linkInfo, 4, 4, 0x400},
    {"flags: network link only", false, &BuiltLink::linkInfo, 8, 4, 2},
    {"flags: local path and network link", false, &BuiltLink::linkInfo, 8, 4, 3},
    {"flags: none", false, &BuiltLink::linkInfo, 8, 4, 0},
    {"flags: an undefined bit", false, &BuiltLink::linkInfo, 8, 4, 0x80000001},
    {"VolumeIDOffset inside the header", false, &BuiltLink::linkInfo, 12, 4, 4},
    {"VolumeIDOffset past the block", false, &BuiltLink::linkInfo, 12, 4, 0x1000},
    {"VolumeIDOffset of 4 GiB less one", false, &BuiltLink::linkInfo, 12, 4, 0xFFFFFFFF},
    {"VolumeIDSize past the block", false, &BuiltLink::volume, 0, 4, 0x1000},
    {"VolumeIDSize of the bare header", false, &BuiltLink::volume, 0, 4, 0x10},
    {"VolumeIDSize of 4 GiB less one", false, &BuiltLink::volume, 0, 4, 0xFFFFFFFF},
    {"volume label offset past the volume", false, &BuiltLink::volume, 12, 4, 0x40},
    {"volume label offset inside its header", false, &BuiltLink::volume, 12, 4, 4},
    {"volume label unterminated", false, &BuiltLink::volume, 0x14, 1, 'X'},
    {"LocalBasePathOffset inside the header", false, &BuiltLink::linkInfo, 16, 4, 8},
    {"LocalBasePathOffset past the block", false, &BuiltLink::linkInfo, 16, 4, 0x1000},
    {"LocalBasePathOffset of 4 GiB less one", false, &BuiltLink::linkInfo, 16, 4, 0xFFFFFFFF},
    {"CommonNetworkRelativeLinkOffset set", false, &BuiltLink::linkInfo, 20, 4, 0x1C},
    {"CommonPathSuffixOffset past the block", false, &BuiltLink::linkInfo, 24, 4, 0x1000},
    {"CommonPathSuffixOffset 0", false, &BuiltLink::linkInfo, 24, 4, 0},
    {"LocalBasePathOffsetUnicode inside the header", true, &BuiltLink::linkInfo, 28, 4, 0x20},
    {"LocalBasePathOffsetUnicode 0", true, &BuiltLink::linkInfo, 28, 4, 0},
    {"LocalBasePathOffsetUnicode past the block", true, &BuiltLink::linkInfo, 28, 4, 0x1000},
    {"CommonPathSuffixOffsetUnicode past the block", true, &BuiltLink::linkInfo, 32, 4, 0xFFFFFFFF},
    {"ANSI suffix unterminated at the block's end", false, &BuiltLink::ansiSuffix, 0, 1, 'X'},
    {"Unicode suffix unterminated at the block's end", true, &BuiltLink::unicodeSuffix, 0, 1, 'X'},
};

TEST(ShellLinkFormat, EachFieldThatLiesIsRefused)
{
    BuiltLink ansi = BuildLink(AnsiLayout(SetupTarget32));
    BuiltLink unicode = BuildLink(UnicodeLayout(UnicodePath));
    // Both read before any lie (the rows are meaningful only then).
    ASSERT_EQ(sizeof SetupTarget32 - 1, Parse(ansi.bytes).length);
    ASSERT_EQ(UnicodePath.size(), Parse(unicode.bytes).length);
    for (const Lie& lie : lies)
    {
        // A fresh copy for each row, so that one lie never carries over into the next.
        BuiltLink link = lie.unicode ? unicode : ansi;
        // The null pointer has to be ruled out first, as applying it to a link is undefined. For
        // example, LinkInfoHeaderSize is linkInfo + 4, while the header size is 0 + 0.
        size_t at = (lie.base != File ? link.*(lie.base) : 0) + lie.at;
        if (lie.width == 1)
            link.bytes[at] = static_cast<char>(lie.value);
        else if (lie.width == 2)
            Store16(link.bytes, at, lie.value);
        else
            Store32(link.bytes, at, lie.value);
        Parsed parsed = Parse(link.bytes);
        EXPECT_EQ(0u, parsed.length) << lie.name;
        EXPECT_TRUE(parsed.target.empty()) << lie.name << ": " << Narrow(parsed.target);
    }
}

// An unterminated string that runs to the file's very end, where the block ends too.
TEST(ShellLinkFormat, StringsRunningToTheEndOfTheFileAreRefused)
{
    for (bool unicode : {false, true})
    {
        BuiltLink link =
            BuildLink(unicode ? UnicodeLayout(UnicodePath) : AnsiLayout(SetupTarget32));
        // The suffix is the last string of the block and is empty here, so its offset is that of
        // its terminator.
        size_t last = unicode ? link.unicodeSuffix : link.ansiSuffix;
        std::string bytes = link.bytes.substr(0, last);
        // Neither ending holds a terminator. The Unicode one is three bytes, the unit 'X' and half
        // a unit: a reader that took two bytes at a time without checking for both would step one
        // past the end.
        bytes += unicode ? std::string("X\0Y", 3) : std::string("XY");
        // LinkInfoSize is made to match the shortened file, so the size itself is true and the
        // block's end gives no earlier warning than the file's.
        Store32(bytes, link.linkInfo, static_cast<uint32_t>(bytes.size() - link.linkInfo));
        Parsed parsed = Parse(bytes);
        EXPECT_EQ(0u, parsed.length) << (unicode ? "Unicode" : "ANSI");
        EXPECT_TRUE(parsed.target.empty());
    }
}

// A header that claims the Unicode offsets in a block too small to hold them, at the
// file's end: the offsets are never read.
TEST(ShellLinkFormat, AHeaderLargerThanItsBlockIsRefused)
{
    BuiltLink link = BuildLink(AnsiLayout(SetupTarget32));
    // The Unicode offsets take bytes 0x1C to 0x1F and 0x20 to 0x23. A block of 0x1C holds neither,
    // one of 0x20 the first alone, and one of 0x23 lacks the last byte of the second.
    for (uint32_t blockSize : {0x1Cu, 0x20u, 0x23u})
    {
        // The file ends with the block, so a read of a missing offset would leave the data
        // altogether, not just the block.
        std::string bytes = link.bytes.substr(0, link.linkInfo + blockSize);
        Store32(bytes, link.linkInfo, blockSize);
        // The header size is a valid one in itself; it is wrong only against LinkInfoSize, so the
        // two have to be compared before any offset is read.
        Store32(bytes, link.linkInfo + 4, 0x24);
        Parsed parsed = Parse(bytes);
        EXPECT_EQ(0u, parsed.length) << blockSize;
        EXPECT_TRUE(parsed.target.empty()) << blockSize;
    }
}
} // namespace
