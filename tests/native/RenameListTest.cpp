// tests/native/RenameListTest.cpp: the restart's rename list (common/RenameList.h) over
// values made here: which pairs are the product's (a source or a destination in the
// install folder, a delete of the maker's folder), that every other pair and whatever
// follows the list keeps its bytes and its place, and what a path's text alone says about
// the folder it names. Built natively with sanitizers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/RenameList.h"

namespace
{

// Checks the rename list functions on values built in memory and compares both the result code and
// the exact bytes kept. List and L turn strings into a value, and Filter runs it through
// FilterRenameList between filler units. RenamePairIsProducts decides which pairs go, asking
// ByText through the Products scope, so paths are judged by their text against the four folder
// constants. Those constants are in capitals, the form Upper gives, while the sample paths are in
// mixed case. The later tests call the search and the path comparisons directly.
typedef std::u16string Units;

// Folds a to z and nothing else: 'v' (0x76) becomes 'V' (0x56), and a unit such as 0x00E9 passes
// unchanged. That is enough here because the folder constants are plain ASCII.
RenameUnit Upper(RenameUnit unit)
{
    return unit >= 'a' && unit <= 'z' ? static_cast<RenameUnit>(unit - 'a' + 'A') : unit;
}

// Gives a view into the string and no copy, so the string must outlive the pointer. It relies on
// RenameUnit being as wide as char16_t.
const RenameUnit* U(const Units& units)
{
    return reinterpret_cast<const RenameUnit*>(units.data());
}

// The folders as the setup has them, folded: long and 8.3 names.
const Units InstallLong = u"C:\\PROGRAM FILES\\TOLVA\\CORVANEVER.1.0.0";
// Matches InstallLong level by level: PROGRA~1 for PROGRAM FILES, the same second level, then
// CORVAN~1. The levels must stay in step, since a path may use the long name at one level and the
// short one at the next.
const Units InstallShort = u"C:\\PROGRA~1\\TOLVA\\CORVAN~1";
// The parent of the install folder. It is matched as a folder of its own and not as a prefix, so
// what else lies in it stays.
const Units MakerLong = u"C:\\PROGRAM FILES\\TOLVA";
const Units MakerShort = u"C:\\PROGRA~1\\TOLVA";

// Without a file system to settle an unclear spelling, it counts as meant.
int ByText(const RenameUnit* path, size_t length, RenameTarget target, void*)
{
    // The install folder counts with everything below it, so the exact argument is 0 for it. For
    // the maker's folder !install gives 1, and only a path naming that very folder reaches it.
    const int install = target == RenameInstallFolder;
    const Units& longForm = install ? InstallLong : MakerLong;
    const Units& shortForm = install ? InstallShort : MakerShort;
    return RenamePathReaches(path, length, U(longForm), longForm.size(), U(shortForm),
                             shortForm.size(), !install, Upper) != RenameReachNone;
}

// The context is null because ByText takes its folders from the constants above and ignores that
// argument.
RenameScope Products = {ByText, nullptr};

// Strings, each with its null, then the final null.
Units List(const std::vector<Units>& strings)
{
    // An empty string adds just its null, which is how a delete's missing destination is written.
    // List({Foreign, u""}) is therefore Foreign, its null, the empty destination's null and the
    // final null: Foreign.size() + 3 units.
    Units value;
    for (const Units& text : strings)
        value += text + Units(1, u'\0');
    return value + Units(1, u'\0');
}

// The length is passed along because the units hold nulls, at which a plain character pointer
// would stop.
std::string BytesOf(const Units& units)
{
    return std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2);
}

// What one run of FilterRenameList gave: its result code and as many output bytes as it reported.
struct Filtered
{
    RenameListResult result;
    std::string kept; // bytes
};

// Runs one value through FilterRenameList with the size given in bytes, so an odd size reaches the
// function as it is.
Filtered Filter(const std::string& bytes, RenameListTake take = RenameTakeEvery)
{
    // Rounding down and adding two units leaves room for an odd last byte and for filler after it.
    // A value of 7 bytes gets 5 units, so 3 filler bytes follow. The filler is not zero, so a
    // search for a null that runs too far does not end there by luck.
    std::vector<RenameUnit> in(bytes.size() / 2 + 2, 0xCCCC); // a read past it would show
    memcpy(in.data(), bytes.data(), bytes.size());
    // The output has another filler than the input, so units never written cannot pass for copied
    // ones.
    std::vector<RenameUnit> out(in.size(), 0xEEEE);
    // Starts at a nonzero count, so a call that forgets to set it fails: a short value trips the
    // size check below, and a long one yields 12345 bytes that don't match.
    size_t outBytes = 12345;
    Filtered filtered;
    filtered.result = FilterRenameList(in.data(), bytes.size(), take, RenamePairIsProducts,
                                       &Products, out.data(), &outBytes);
    EXPECT_LE(outBytes, bytes.size());
    // A count above the input's size is not used for reading, as it could reach past the output
    // buffer. The expectation above has then already failed, and kept stays empty.
    if (outBytes <= bytes.size())
        filtered.kept.assign(reinterpret_cast<const char*>(out.data()), outBytes);
    return filtered;
}

const Units Ours = u"\\??\\C:\\Program Files\\TOLVA\\CorvaneVer.1.0.0\\Uninst.exe";
const Units OursToo = u"\\??\\C:\\Program Files\\TOLVA\\CorvaneVer.1.0.0\\Corvane.exe";
const Units Foreign = u"\\??\\C:\\Other\\update.tmp";
const Units ForeignRename = u"\\??\\C:\\Other\\new.dll";
// The ! before the prefix marks a destination that may replace an existing file. It belongs to the
// entry and not to the path, so it must be passed over before the folders are compared.
const Units ForeignTarget = u"!\\??\\C:\\Other\\old.dll";
const Units Maker = u"\\??\\C:\\Program Files\\TOLVA";

// One row of the table. The values are bytes and not units, so a row can end in an odd byte or in
// the middle of a pair. When nothing changed or the result is RenameListUnexpected, kept is empty,
// because no output bytes are expected then.
struct Case
{
    const char* what;
    std::string value;
    RenameListResult result;
    std::string kept; // the new value when changed
    RenameListTake take;
};

std::string L(const std::vector<Units>& strings)
{
    return BytesOf(List(strings));
}

// Each row states the whole new value, so a lost null, a moved pair or a pair too many shows as a
// difference in bytes.
TEST(RenameList, TakesOutExactlyTheProductsPairsAndKeepsEveryOtherByteInPlace)
{
    // One null unit as bytes. The count is needed, since a string literal would end at its first
    // null.
    const std::string nul2(2, '\0');
    // The rows that cut a value count units. Foreign and Ours, each with an empty destination,
    // take Foreign.size() + Ours.size() + 5 units. Keeping + 4 drops just the final null, and both
    // pairs are still whole. Keeping + 3 also drops the null of the last destination, so the value
    // ends inside our pair and the result must be RenameListUnexpected.
    const Case cases[] = {
        {"no bytes at all", "", RenameListUnchanged, "", RenameTakeEvery},
        {"the final null alone", nul2, RenameListUnchanged, "", RenameTakeEvery},
        {"one delete of ours: nothing left", L({Ours, u""}), RenameListChanged, "",
         RenameTakeEvery},
        {"ours between others", L({Foreign, u"", Ours, u"", ForeignRename, ForeignTarget}),
         RenameListChanged, L({Foreign, u"", ForeignRename, ForeignTarget}), RenameTakeEvery},
        {"every one of ours, first and last",
         L({Ours, u"", Foreign, u"", OursToo, u"!\\??\\C:\\Other\\x"}), RenameListChanged,
         L({Foreign, u""}), RenameTakeEvery},
        {"the install folder itself, with and without a backslash",
         L({u"\\??\\C:\\Program Files\\TOLVA\\CorvaneVer.1.0.0", u"",
            u"\\??\\C:\\Program Files\\TOLVA\\CorvaneVer.1.0.0\\", u"", Foreign, u""}),
         RenameListChanged, L({Foreign, u""}), RenameTakeEvery},
        {"a replace of the installed Corvane.exe by a stale file goes",
         L({u"\\??\\C:\\windows\\Temp\\stale.exe", u"!" + OursToo, Foreign, u""}),
         RenameListChanged, L({Foreign, u""}), RenameTakeEvery},
        {"so does a rename to a name in the folder without the !", L({Foreign, OursToo}),
         RenameListChanged, "", RenameTakeEvery},
        {"the maker's other products and versions stay",
         L({u"\\??\\C:\\Program Files\\TOLVA\\OtherTool\\new.exe",
            u"!\\??\\C:\\Program Files\\TOLVA\\OtherTool\\tool.exe",
            u"\\??\\C:\\Program Files\\TOLVA\\CorvaneVer.2.0.0\\Corvane.exe", u"",
            u"\\??\\C:\\Program Files\\TOLVA\\OtherTool", u"", Ours, u""}),
         RenameListChanged,
         L({u"\\??\\C:\\Program Files\\TOLVA\\OtherTool\\new.exe",
            u"!\\??\\C:\\Program Files\\TOLVA\\OtherTool\\tool.exe",
            u"\\??\\C:\\Program Files\\TOLVA\\CorvaneVer.2.0.0\\Corvane.exe", u"",
            u"\\??\\C:\\Program Files\\TOLVA\\OtherTool", u""}),
         RenameTakeEvery},
        {"a delete of the maker's folder goes, a rename of it or into it stays",
         L({Maker, u"", Maker + u"\\", u"", Maker, u"!\\??\\C:\\Other", Foreign, u"!" + Maker}),
         RenameListChanged, L({Maker, u"!\\??\\C:\\Other", Foreign, u"!" + Maker}),
         RenameTakeEvery},
        {"8.3 names, mixed with long ones, and any letter case",
         L({u"\\??\\C:\\PROGRA~1\\TOLVA\\CORVAN~1\\Corvane.exe", u"",
            u"\\??\\c:\\program files\\tolva\\corvan~1\\a.dll", u"", u"\\??\\C:\\Progra~1\\Tolva",
            u"", u"\\??\\c:\\program files\\tolva\\corvanever.1.0.0\\b", u"", Foreign, u""}),
         RenameListChanged, L({Foreign, u""}), RenameTakeEvery},
        {"another short name, a longer or shorter name, another drive stay",
         L({u"\\??\\C:\\PROGRA~1\\TOLVA\\CORVAN~2\\Corvane.exe", u"",
            u"\\??\\C:\\Program Files\\TOLVA\\CorvaneVer.1.0.0x\\a", u"",
            u"\\??\\C:\\Program Files\\TOLVA\\CorvaneVer.1.0", u"",
            u"\\??\\D:\\Program Files\\TOLVA\\CorvaneVer.1.0.0\\a", u""}),
         RenameListUnchanged, "", RenameTakeEvery},
        {"a stream of the folder is the folder",
         L({u"\\??\\C:\\Program Files\\TOLVA\\CorvaneVer.1.0.0::$INDEX_ALLOCATION", u"",
            Maker + u"::$INDEX_ALLOCATION", u"", Foreign, u""}),
         RenameListChanged, L({Foreign, u""}), RenameTakeEvery},
        {"entries without the prefix, UNC and volume paths are not drive paths",
         L({u"C:\\Program Files\\TOLVA\\CorvaneVer.1.0.0\\a", u"",
            u"\\??\\UNC\\C:\\Program Files\\TOLVA\\CorvaneVer.1.0.0\\a", u"",
            u"\\??\\Volume{1}\\Program Files\\TOLVA\\CorvaneVer.1.0.0\\a", u"", Foreign,
            u"!C:\\Program Files\\TOLVA\\CorvaneVer.1.0.0\\a"}),
         RenameListUnchanged, "", RenameTakeEvery},
        {"characters beyond ASCII keep their units",
         L({u"\\??\\C:\\\u00e9\u30c6\U0001F600", u"!\\??\\C:\\\u00fc", Ours, u""}),
         RenameListChanged, L({u"\\??\\C:\\\u00e9\u30c6\U0001F600", u"!\\??\\C:\\\u00fc"}),
         RenameTakeEvery},
        {"the last one only", L({Ours, u"", Foreign, u"", Ours, u"", Foreign, u""}),
         RenameListChanged, L({Ours, u"", Foreign, u"", Foreign, u""}), RenameTakeLast},
        // What follows the list: kept as it was.
        {"a null too many is padding, kept", L({Foreign, u"", Ours, u""}) + nul2, RenameListChanged,
         L({Foreign, u""}) + nul2, RenameTakeEvery},
        {"only ours and padding: nothing left", L({Ours, u""}) + nul2 + nul2, RenameListChanged, "",
         RenameTakeEvery},
        {"two nulls: an empty list", nul2 + nul2, RenameListUnchanged, "", RenameTakeEvery},
        {"no final null",
         L({Foreign, u"", Ours, u""}).substr(0, (Foreign.size() + Ours.size() + 4) * 2),
         RenameListChanged, L({Foreign, u""}).substr(0, (Foreign.size() + 2) * 2), RenameTakeEvery},
        {"an odd size in bytes: the odd byte stays",
         L({Ours, u"", Foreign, u""}) + std::string(1, '\x7f'), RenameListChanged,
         L({Foreign, u""}) + std::string(1, '\x7f'), RenameTakeEvery},
        {"a pair the value ends inside stays when it is not ours",
         L({Ours, u""}).substr(0, (Ours.size() + 2) * 2) + BytesOf(Foreign), RenameListChanged,
         BytesOf(Foreign), RenameTakeEvery},
        {"pairs after padding are read too, and the nulls stay",
         L({Ours, u"", u"", u"", Foreign, u""}), RenameListChanged, L({u"", u"", Foreign, u""}),
         RenameTakeEvery},
        // Ours where the system's reading is unclear: the value is left alone.
        {"ours in a pair the value ends inside",
         L({Foreign, u"", Ours, u""}).substr(0, (Foreign.size() + Ours.size() + 3) * 2),
         RenameListUnexpected, "", RenameTakeEvery},
        {"ours as a source without its null", BytesOf(Foreign) + nul2 + nul2 + BytesOf(Ours),
         RenameListUnexpected, "", RenameTakeEvery},
        {"ours after an empty source goes", L({Foreign, u"", u"", u"", Foreign, OursToo}),
         RenameListChanged, L({Foreign, u"", u"", u""}), RenameTakeEvery},
        {"the entry MoveFileExW adds after a null too many is withdrawn, the null stays",
         L({Foreign, u"", u"", Ours, u""}), RenameListChanged, L({Foreign, u"", u""}),
         RenameTakeLast},
    };
    // The trace puts the row's description into a failure message, as the line number is the same
    // for every row.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Filtered filtered = Filter(c.value, c.take);
        EXPECT_EQ(c.result, filtered.result);
        // Comparing inside EXPECT_TRUE makes a failure print the size and not megabytes or raw
        // nulls.
        EXPECT_TRUE(c.kept == filtered.kept) << "kept " << filtered.kept.size() << " bytes";
    }
}

// Guards against a size limit: a large value must be filtered like a small one.
TEST(RenameList, AValueOfAnySizeIsFilteredWhenNoneOfItIsUnclear)
{
    // Far beyond the 4 MiB once refused whole: many others' entries and ours among them.
    Units others;
    // An entry is 13 units of path, 200 of x, a digit and two nulls: 216 units or 432 bytes. The
    // loop stops once the size passes 5 MiB, after 12137 entries with 5243184 bytes. The two nulls
    // end the source and its empty destination, so each entry is a delete.
    for (int i = 0; others.size() * 2 <= 5u * 1024u * 1024u; ++i)
        others +=
            u"\\??\\C:\\Other\\" + Units(200, u'x') + Units(1, u'0' + i % 10) + Units(2, u'\0');
    // Our pair stands between two copies of the others, so more than 5 MiB must close up over the
    // gap. The single null at the end is the final one.
    Units value = others + Ours + Units(2, u'\0') + others + Units(1, u'\0');
    Filtered filtered = Filter(BytesOf(value));
    EXPECT_EQ(RenameListChanged, filtered.result);
    EXPECT_TRUE(BytesOf(others + others + Units(1, u'\0')) == filtered.kept);
}

// Without a list's type the strings cannot be relied on to form pairs, so each is tried both as a
// source and as a destination. Maker in second place shows it: as the destination of a pair it
// would stay, but as a possible delete's source it is found.
TEST(RenameList, AValueOfAnotherTypeIsSearchedStringByString)
{
    // names is what RenameListNames should return: 1 when some string names a product folder, 0
    // when none does.
    struct Search
    {
        const char* what;
        Units value;
        int names;
    };
    const Search searches[] = {
        {"an odd count naming ours", List({Foreign, u"", Ours}), 1},
        {"a last string without its null", Foreign + Units(1, u'\0') + Ours, 1},
        {"only others", List({Foreign, u"", ForeignRename}), 0},
        {"ours as a replace's destination", List({Foreign, u"!" + OursToo, Foreign}), 1},
        {"the maker's folder may be a delete's source", List({Foreign, Maker}), 1},
        {"nothing", Units(), 0},
    };
    for (const Search& s : searches)
    {
        SCOPED_TRACE(s.what);
        std::vector<RenameUnit> in(s.value.begin(), s.value.end());
        // This null lies beyond the size passed below, so the row without a last null is still
        // unterminated as far as the size tells. It also gives the empty value a buffer to point
        // to.
        in.push_back(0);
        EXPECT_EQ(s.names,
                  RenameListNames(in.data(), s.value.size() * 2, RenamePairIsProducts, &Products));
    }
}

// Covers the three answers: the path names the folder, it cannot, or the text alone does not
// settle it.
TEST(RenameList, APathsTextSaysWhetherItCanNameTheFolder)
{
    // With exact set to 1 only the folder itself counts; with 0 whatever lies below it counts too.
    struct Path
    {
        Units path;
        int exact;
        RenameReach reach;
    };
    const Path paths[] = {
        {u"C:\\Program Files\\TOLVA\\CorvaneVer.1.0.0", 0, RenameReachNamed},
        {u"c:\\PROGRA~1\\tolva\\CorvaneVer.1.0.0\\sub\\", 0, RenameReachNamed},
        {u"C:\\Program Files\\TOLVA\\CORVAN~1:stream", 0, RenameReachNamed},
        {u"C:\\Program Files\\TOLVA\\CorvaneVer.1.0.0\\\\", 1, RenameReachNamed},
        {u"C:\\Program Files\\TOLVA\\CorvaneVer.1.0.0\\a", 1, RenameReachNone},
        {u"C:\\Program Files\\TOLVA", 0, RenameReachNone},
        {u"C:\\Program Files\\TOLVA\\CorvaneVer.1.0.00", 0, RenameReachNone},
        {u"C:\\PROGRA~2\\TOLVA\\CorvaneVer.1.0.0", 0, RenameReachNone},
        {u"D:\\Program Files\\TOLVA\\CorvaneVer.1.0.0", 0, RenameReachNone},
        {u"C:\\Windows\\Temp\\stale.exe", 0, RenameReachNone},
        // Only the full form tells: ".", "..", an empty level, a slash, anywhere.
        {u"C:\\Windows\\..\\Program Files\\TOLVA\\CorvaneVer.1.0.0", 0, RenameReachUnclear},
        {u"C:\\Program Files\\.\\TOLVA\\CorvaneVer.1.0.0", 0, RenameReachUnclear},
        {u"C:\\Program Files\\\\TOLVA\\CorvaneVer.1.0.0", 0, RenameReachUnclear},
        {u"C:\\Program Files/TOLVA\\CorvaneVer.1.0.0", 0, RenameReachUnclear},
        {u"C:\\Program Files\\TOLVA\\CorvaneVer.1.0.0\\..\\..\\x", 1, RenameReachUnclear},
    };
    for (const Path& p : paths)
    {
        // Narrowing each unit to a char loses nothing, as the paths in the table are ASCII.
        SCOPED_TRACE(std::string(p.path.begin(), p.path.end()));
        EXPECT_EQ(p.reach,
                  RenamePathReaches(U(p.path), p.path.size(), U(InstallLong), InstallLong.size(),
                                    U(InstallShort), InstallShort.size(), p.exact, Upper));
    }
    // A level without a short name of its own (a folder not made yet) may get the one
    // written; where it has one, another is someone else's.
    const Units noShort = u"C:\\PROGRA~1\\TOLVA\\CORVANEVER.1.0.0";
    // In noShort the last level repeats the long name, which is how a folder without a short name
    // is passed. CORVAN~1 could then still become its short name, so the answer is
    // RenameReachUnclear and not RenameReachNone.
    const Units guessed = u"C:\\Program Files\\TOLVA\\CORVAN~1\\a";
    const Units other = u"C:\\Program Files\\TOLVA\\CORVAN~2\\a";
    EXPECT_EQ(RenameReachUnclear,
              RenamePathReaches(U(guessed), guessed.size(), U(InstallLong), InstallLong.size(),
                                U(noShort), noShort.size(), 0, Upper));
    // Here the level has CORVAN~1 as its short name, so CORVAN~2 fits neither form and is ruled
    // out.
    EXPECT_EQ(RenameReachNone,
              RenamePathReaches(U(other), other.size(), U(InstallLong), InstallLong.size(),
                                U(InstallShort), InstallShort.size(), 0, Upper));
}

// A folder must match up to the end of a whole name, not just as leading text.
TEST(RenameList, PathsCompareOnComponentBoundaries)
{
    // below is 1 when path is the folder itself or lies under it.
    struct Pair
    {
        Units path, folder;
        int below;
    };
    // C:\PF\TOLVA2 agrees with the folder for all 11 units, but the next one is 2 and not a
    // backslash, a colon or the end, so it is another folder. An empty folder or a lone backslash
    // must hold nothing; read as a prefix, the empty one would hold every path.
    const Pair pairs[] = {
        {u"C:\\PF\\TOLVA", u"C:\\PF\\TOLVA", 1},
        {u"C:\\PF\\TOLVA\\", u"C:\\PF\\TOLVA", 1},
        {u"C:\\PF\\TOLVA\\a\\b", u"C:\\PF\\TOLVA\\", 1},
        {u"C:\\PF\\TOLVA::$INDEX_ALLOCATION", u"C:\\PF\\TOLVA", 1},
        {u"C:\\PF\\TOLVA2", u"C:\\PF\\TOLVA", 0},
        {u"C:\\PF\\TOLV", u"C:\\PF\\TOLVA", 0},
        {u"C:\\PF", u"C:\\PF\\TOLVA", 0},
        {u"C:\\PF\\tolva\\a", u"C:\\PF\\TOLVA", 0}, // one letter case is the caller's job
        {u"C:\\PF\\TOLVA", u"", 0},
        {u"C:\\PF\\TOLVA", u"\\", 0},
    };
    for (const Pair& p : pairs)
    {
        SCOPED_TRACE(std::string(p.path.begin(), p.path.end()) + " in " +
                     std::string(p.folder.begin(), p.folder.end()));
        // No folding function is passed here, so both texts must already be in one letter case.
        EXPECT_EQ(p.below,
                  RenamePathIsInOrBelow(U(p.path), p.path.size(), U(p.folder), p.folder.size()));
    }
}

} // namespace
