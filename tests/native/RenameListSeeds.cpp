// tests/native/RenameListSeeds.cpp: writes a starting corpus for the rename list's fuzz
// target: values of each form the list takes, as UTF-16 bytes after the byte that picks
// the folders (C:\T\V, short C:\T~1\V~1, maker C:\T) and how many pairs go.
#include <stdio.h>

#include <string>
#include <vector>

#include "SeedFile.h"

namespace
{

// Strings, each with its null, then `finalNulls` nulls more.
std::string Value(const std::vector<std::u16string>& strings, size_t finalNulls = 1)
{
    std::u16string units;
    for (const std::u16string& text : strings)
        units += text + std::u16string(1, u'\0');
    units += std::u16string(finalNulls, u'\0');
    return std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2);
}

const std::u16string Ours = u"\\??\\C:\\T\\V\\Corvane.exe";
const std::u16string Short = u"\\??\\C:\\T~1\\V~1\\Uninst.exe";
const std::u16string Other = u"\\??\\C:\\T\\W\\tool.exe";
const std::u16string Maker = u"\\??\\C:\\T";
const std::u16string Stale = u"\\??\\C:\\windows\\Temp\\stale.exe";

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: rename_list_fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string padded = Value({Other, u"", Ours, u""}, 3);
    const std::string whole = Value({Other, u"", Ours, u"", Maker, u"", Stale, u"!" + Ours});
    bool ok =
        WriteSeed(folder, "every", '\0', whole) &&
        WriteSeed(folder, "last", '\x80', Value({Ours, u"", Other, u"", Ours, u""})) &&
        WriteSeed(folder, "padded", '\0', padded) &&
        WriteSeed(folder, "odd-byte", '\0', padded + std::string(1, 'x')) &&
        WriteSeed(folder, "ends-inside", '\0', whole.substr(0, whole.size() - 6)) &&
        WriteSeed(folder, "after-empty-source", '\0', Value({Ours, u"", u"", u"", Other, Ours})) &&
        WriteSeed(folder, "short-and-unclear", '\0',
                  Value({Short, u"", u"\\??\\C:\\X\\..\\T\\V", u"", u"\\??\\C:\\T\\V~2",
                         u"!\\??\\C:\\T\\.\\V\\a"})) &&
        WriteSeed(folder, "maker-renamed", '\0',
                  Value({Maker, u"!\\??\\C:\\U", Maker + u"::$INDEX_ALLOCATION", u""})) &&
        WriteSeed(folder, "spaced-folders", '\x02',
                  Value({u"\\??\\c:\\ab~1\\t\\v1~1\\x", u"", u"\\??\\C:\\A B\\T", u""}));
    return ok ? 0 : 1;
}
