// tests/native/RenameListFuzz.cpp: libFuzzer target for the restart's rename list on any
// value. The first byte picks the folder and whether every meant pair goes or the last
// one; the rest is the value. What is kept must be a well-formed list again, hold no meant
// pair (taking every one) and be the input's pairs, in order, without the ones taken out.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "common/RenameList.h"

namespace
{

struct Folder
{
    const RenameUnit* units;
    size_t length;
};

int Below(const RenamePair* pair, void* context)
{
    const Folder* folder = static_cast<const Folder*>(context);
    const RenameUnit* path = nullptr;
    size_t length = 0;
    return RenameSourceDrivePath(pair->source, pair->sourceLength, &path, &length) &&
           RenamePathIsInOrBelow(path, length, folder->units, folder->length);
}

int Never(const RenamePair*, void*)
{
    return 0;
}

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const RenameUnit folders[][6] = {
        {'C', ':', '\\', 'T', 0, 0}, {'C', ':', '\\', 0, 0, 0}, {'C', ':', '\\', 'T', '\\', 0}};
    Folder folder = {folders[data[0] % 3], 0};
    while (folder.units[folder.length] != 0)
        ++folder.length;
    RenameListTake take = (data[0] & 0x80) ? RenameTakeLast : RenameTakeEvery;
    size_t bytes = size - 1;
    // Aligned copies, each a unit longer than the value, as the registry wrapper gives them.
    std::vector<RenameUnit> value(bytes / 2 + 1, 0);
    memcpy(value.data(), data + 1, bytes);
    std::vector<RenameUnit> kept(bytes / 2 + 1, 0);
    size_t keptBytes = 0;
    RenameListResult result =
        FilterRenameList(value.data(), bytes, take, Below, &folder, kept.data(), &keptBytes);
    RenameListNames(value.data(), bytes, Below, &folder);
    if (result != RenameListChanged)
    {
        Check(keptBytes == 0);
        return 0;
    }
    Check(keptBytes < bytes && keptBytes % 2 == 0);
    if (keptBytes == 0)
        return 0;
    // Well-formed again, and nothing meant is left when every one was taken out.
    std::vector<RenameUnit> again(keptBytes / 2 + 1, 0);
    size_t againBytes = 0;
    Check(FilterRenameList(kept.data(), keptBytes, RenameTakeEvery, Never, nullptr, again.data(),
                           &againBytes) == RenameListUnchanged);
    if (take == RenameTakeEvery)
        Check(FilterRenameList(kept.data(), keptBytes, RenameTakeEvery, Below, &folder,
                               again.data(), &againBytes) == RenameListUnchanged);
    // The kept units are the input's pairs in order: a subsequence, pair by pair, ending in
    // the final null.
    Check(kept[keptBytes / 2 - 1] == 0);
    size_t in = 0;
    const size_t inUnits = bytes / 2;
    for (size_t out = 0; out + 1 < keptBytes / 2;)
    {
        // The next kept pair: its two strings.
        size_t pairLength = 0;
        for (int strings = 0; strings < 2; ++pairLength)
            if (kept[out + pairLength] == 0)
                ++strings;
        bool found = false;
        while (!found && in < inUnits)
        {
            size_t inPair = 0;
            for (int strings = 0; strings < 2 && in + inPair < inUnits; ++inPair)
                if (value[in + inPair] == 0)
                    ++strings;
            found = inPair == pairLength &&
                    memcmp(&value[in], &kept[out], pairLength * sizeof(RenameUnit)) == 0;
            in += inPair;
        }
        Check(found);
        out += pairLength;
    }
    return 0;
}
