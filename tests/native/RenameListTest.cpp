// tests/native/RenameListTest.cpp: the restart's rename list (common/RenameList.h) over
// values made here: which pairs go, that every other pair keeps its bytes and its place,
// and that a value of any unexpected form is left alone. Built natively with sanitizers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/RenameList.h"

namespace
{

typedef std::u16string Units;

const Units Folder = u"C:\\PF\\TOLVA";

// Strings, each with its null, then the final null.
Units List(const std::vector<Units>& strings)
{
    Units value;
    for (const Units& text : strings)
        value += text + Units(1, u'\0');
    return value + Units(1, u'\0');
}

// As the setup means them: a source "\??\X:\..." in or below Folder (given in one form).
int BelowFolder(const RenamePair* pair, void*)
{
    const RenameUnit* path = nullptr;
    size_t length = 0;
    return RenameSourceDrivePath(pair->source, pair->sourceLength, &path, &length) &&
           RenamePathIsInOrBelow(path, length, reinterpret_cast<const RenameUnit*>(Folder.data()),
                                 Folder.size());
}

struct Filtered
{
    RenameListResult result;
    Units kept;
};

Filtered Filter(const Units& value, size_t bytes, RenameListTake take = RenameTakeEvery)
{
    std::vector<RenameUnit> in(value.begin(), value.end());
    in.push_back(0xCCCC); // never part of the value: a read past it would show
    std::vector<RenameUnit> out(in.size(), 0xEEEE);
    size_t outBytes = 12345;
    Filtered filtered;
    filtered.result =
        FilterRenameList(in.data(), bytes, take, BelowFolder, nullptr, out.data(), &outBytes);
    EXPECT_EQ(0u, outBytes % 2);
    EXPECT_LE(outBytes, bytes);
    filtered.kept.assign(out.begin(), out.begin() + outBytes / 2);
    return filtered;
}

const Units Ours = u"\\??\\C:\\PF\\TOLVA\\CorvaneVer\\Uninst.exe";
const Units OursToo = u"\\??\\C:\\PF\\TOLVA\\CorvaneVer\\Corvane.exe";
const Units Foreign = u"\\??\\C:\\Other\\update.tmp";
const Units ForeignRename = u"\\??\\C:\\Other\\new.dll";
const Units ForeignTarget = u"!\\??\\C:\\Other\\old.dll";

struct Case
{
    const char* what;
    Units value;
    RenameListResult result;
    Units kept; // the new value when changed
    RenameListTake take;
    long bytesDelta; // added to the value's length in bytes (an odd size, ...)
};

TEST(RenameList, TakesOutExactlyTheMeantPairsAndKeepsEveryOtherByteInPlace)
{
    const Case cases[] = {
        {"no bytes at all", Units(), RenameListUnchanged, Units(), RenameTakeEvery, 0},
        {"the final null alone", Units(1, u'\0'), RenameListUnchanged, Units(), RenameTakeEvery, 0},
        {"one delete of ours: nothing left", List({Ours, u""}), RenameListChanged, Units(),
         RenameTakeEvery, 0},
        {"ours between others", List({Foreign, u"", Ours, u"", ForeignRename, ForeignTarget}),
         RenameListChanged, List({Foreign, u"", ForeignRename, ForeignTarget}), RenameTakeEvery, 0},
        {"every one of ours, first and last",
         List({Ours, u"", Foreign, u"", OursToo, u"!\\??\\C:\\Other\\x"}), RenameListChanged,
         List({Foreign, u""}), RenameTakeEvery, 0},
        {"the folder itself, with and without a backslash",
         List({u"\\??\\C:\\PF\\TOLVA", u"", u"\\??\\C:\\PF\\TOLVA\\", u"", Foreign, u""}),
         RenameListChanged, List({Foreign, u""}), RenameTakeEvery, 0},
        {"another program's TOLVA2 and TOLV are not below it",
         List({u"\\??\\C:\\PF\\TOLVA2\\a", u"", u"\\??\\C:\\PF\\TOLV", u""}), RenameListUnchanged,
         Units(), RenameTakeEvery, 0},
        {"a rename into the folder is another program's",
         List({Foreign, u"!\\??\\C:\\PF\\TOLVA\\CorvaneVer\\Corvane.exe"}), RenameListUnchanged,
         Units(), RenameTakeEvery, 0},
        {"sources without the prefix, UNC and volume paths are not drive paths",
         List({u"C:\\PF\\TOLVA\\a", u"", u"\\??\\UNC\\C:\\PF\\TOLVA\\a", u"",
               u"\\??\\Volume{1}\\PF\\TOLVA\\a", u""}),
         RenameListUnchanged, Units(), RenameTakeEvery, 0},
        {"an empty source is a pair like any other", List({u"", u"", Ours, u""}), RenameListChanged,
         List({u"", u""}), RenameTakeEvery, 0},
        {"characters beyond ASCII keep their units",
         List({u"\\??\\C:\\\u00e9\u30c6\U0001F600", u"!\\??\\C:\\\u00fc", Ours, u""}),
         RenameListChanged, List({u"\\??\\C:\\\u00e9\u30c6\U0001F600", u"!\\??\\C:\\\u00fc"}),
         RenameTakeEvery, 0},
        {"the last one only", List({Ours, u"", Foreign, u"", Ours, u"", Foreign, u""}),
         RenameListChanged, List({Ours, u"", Foreign, u"", Foreign, u""}), RenameTakeLast, 0},
        // Unexpected forms: left as they are.
        {"an odd number of strings", List({Ours, u"", Foreign}), RenameListUnexpected, Units(),
         RenameTakeEvery, 0},
        {"no final null", List({Ours, u""}).substr(0, Ours.size() + 2) + u"x", RenameListUnexpected,
         Units(), RenameTakeEvery, 0},
        {"a pair without its final null reads as an odd count",
         List({Foreign, u"", Ours, u""}).substr(0, Foreign.size() + Ours.size() + 4),
         RenameListUnexpected, Units(), RenameTakeEvery, 0},
        {"a null too many", List({Ours, u""}) + Units(1, u'\0'), RenameListUnexpected, Units(),
         RenameTakeEvery, 0},
        {"an odd size in bytes", List({Ours, u""}), RenameListUnexpected, Units(), RenameTakeEvery,
         -1},
        {"two nulls: one empty string and the final null", Units(2, u'\0'), RenameListUnexpected,
         Units(), RenameTakeEvery, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Filtered filtered = Filter(c.value, c.value.size() * 2 + c.bytesDelta, c.take);
        EXPECT_EQ(c.result, filtered.result);
        EXPECT_TRUE(c.kept == filtered.kept) << "kept " << filtered.kept.size() << " units";
    }
}

TEST(RenameList, AValueUpToTheLimitIsFilteredAndOneBeyondIsLeftAlone)
{
    // One long foreign source fills the value up to the limit exactly.
    const Units tail = List({Ours, u""});
    const size_t units = RENAME_LIST_MAX_BYTES / 2;
    const Units prefix = u"\\??\\C:\\Other\\";
    Units source = prefix + Units(units - tail.size() - 2 - prefix.size(), u'x');
    Units value = source + Units(2, u'\0') + tail;
    ASSERT_EQ(RENAME_LIST_MAX_BYTES, value.size() * 2);
    Filtered filtered = Filter(value, value.size() * 2);
    EXPECT_EQ(RenameListChanged, filtered.result);
    EXPECT_TRUE(List({source, u""}) == filtered.kept);

    source += u'x';
    value = source + Units(2, u'\0') + tail;
    EXPECT_EQ(RenameListUnexpected, Filter(value, value.size() * 2).result);
}

TEST(RenameList, AnUnexpectedValueIsSearchedStringByString)
{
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
        {"a destination marked with ! is no source",
         List({Foreign, u"!\\??\\C:\\PF\\TOLVA\\a", Foreign}), 0},
        {"nothing", Units(), 0},
    };
    for (const Search& s : searches)
    {
        SCOPED_TRACE(s.what);
        std::vector<RenameUnit> in(s.value.begin(), s.value.end());
        in.push_back(0);
        EXPECT_EQ(s.names, RenameListNames(in.data(), s.value.size() * 2, BelowFolder, nullptr));
    }
}

TEST(RenameList, PathsCompareOnComponentBoundaries)
{
    struct Pair
    {
        Units path, folder;
        int below;
    };
    const Pair pairs[] = {
        {u"C:\\PF\\TOLVA", u"C:\\PF\\TOLVA", 1},
        {u"C:\\PF\\TOLVA\\", u"C:\\PF\\TOLVA", 1},
        {u"C:\\PF\\TOLVA\\a\\b", u"C:\\PF\\TOLVA\\", 1},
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
        EXPECT_EQ(p.below,
                  RenamePathIsInOrBelow(
                      reinterpret_cast<const RenameUnit*>(p.path.data()), p.path.size(),
                      reinterpret_cast<const RenameUnit*>(p.folder.data()), p.folder.size()));
    }
}

} // namespace
