// tests/native/RenameListFuzz.cpp: libFuzzer target for the restart's rename list on any
// value. The first byte picks the folders and whether every meant pair goes or the last
// one; the rest is the value. Read pair by pair (a nonempty string where a source is due
// starts one; the nulls between are kept), what is kept must be the input's bytes
// without exactly the pairs taken out, or nothing when only nulls would be left.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "common/RenameList.h"

namespace
{

struct Folders
{
    const char16_t* installLong;
    const char16_t* installShort;
    const char16_t* makerLong;
    const char16_t* makerShort;
};

const Folders Choices[] = {
    {u"C:\\T\\V", u"C:\\T~1\\V~1", u"C:\\T", u"C:\\T~1"},
    {u"C:\\T", u"C:\\T", u"C:", u"C:"},
    {u"C:\\A B\\T\\V.1", u"C:\\AB~1\\T\\V1~1", u"C:\\A B\\T", u"C:\\AB~1\\T"},
};

size_t Length(const char16_t* text)
{
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

const RenameUnit* U(const char16_t* text)
{
    return reinterpret_cast<const RenameUnit*>(text);
}

RenameUnit Upper(RenameUnit unit)
{
    return unit >= 'a' && unit <= 'z' ? static_cast<RenameUnit>(unit - 'a' + 'A') : unit;
}

int ByText(const RenameUnit* path, size_t length, RenameTarget target, void* context)
{
    const Folders* f = static_cast<const Folders*>(context);
    const int install = target == RenameInstallFolder;
    const char16_t* longForm = install ? f->installLong : f->makerLong;
    const char16_t* shortForm = install ? f->installShort : f->makerShort;
    return RenamePathReaches(path, length, U(longForm), Length(longForm), U(shortForm),
                             Length(shortForm), !install, Upper) != RenameReachNone;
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

// A value's whole pairs, as [start, end) in units, and the unit where a pair the value
// ends inside begins (else its end).
struct Reading
{
    std::vector<size_t> starts, ends;
    size_t rest = 0;
};

Reading Read(const RenameUnit* value, size_t units)
{
    Reading reading;
    size_t p = 0;
    while (p < units)
    {
        if (value[p] == 0)
        {
            ++p;
            continue;
        }
        size_t q = p;
        int strings = 0;
        while (q < units && strings < 2)
            if (value[q++] == 0)
                ++strings;
        if (strings < 2)
            break; // the value ends inside this pair
        reading.starts.push_back(p);
        reading.ends.push_back(q);
        p = q;
    }
    reading.rest = p;
    return reading;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Folders folders = Choices[(data[0] & 0x7f) % 3];
    RenameScope scope = {ByText, &folders};
    RenameListTake take = (data[0] & 0x80) ? RenameTakeLast : RenameTakeEvery;
    size_t bytes = size - 1;
    // Aligned copies, each a unit longer than the value, as the registry wrapper gives them.
    std::vector<RenameUnit> value(bytes / 2 + 1, 0);
    memcpy(value.data(), data + 1, bytes);
    std::vector<RenameUnit> kept(bytes / 2 + 1, 0);
    size_t keptBytes = 0;
    RenameListResult result = FilterRenameList(value.data(), bytes, take, RenamePairIsProducts,
                                               &scope, kept.data(), &keptBytes);
    RenameListNames(value.data(), bytes, RenamePairIsProducts, &scope);
    if (result != RenameListChanged)
    {
        Check(keptBytes == 0);
        return 0;
    }
    Check(keptBytes < bytes);

    const Reading in = Read(value.data(), bytes / 2);
    std::vector<bool> meant;
    size_t lastMeant = in.starts.size();
    for (size_t i = 0; i < in.starts.size(); ++i)
    {
        RenamePair pair;
        pair.source = &value[in.starts[i]];
        size_t s = in.starts[i];
        while (value[s] != 0)
            ++s;
        pair.sourceLength = s - in.starts[i];
        pair.destination = &value[s + 1];
        pair.destinationLength = in.ends[i] - 1 - (s + 1);
        meant.push_back(RenamePairIsProducts(&pair, &scope) != 0);
        if (meant.back())
            lastMeant = i;
    }
    Check(lastMeant < in.starts.size());
    // The input without the pairs taken out, byte for byte.
    std::vector<uint8_t> expected;
    size_t from = 0;
    for (size_t i = 0; i < in.starts.size(); ++i)
    {
        if (take == RenameTakeEvery ? !meant[i] : i != lastMeant)
            continue;
        expected.insert(expected.end(), data + 1 + from * 2, data + 1 + in.starts[i] * 2);
        from = in.ends[i];
    }
    expected.insert(expected.end(), data + 1 + from * 2, data + size);
    bool onlyNulls = true;
    for (uint8_t byte : expected)
        onlyNulls = onlyNulls && byte == 0;
    if (keptBytes == 0)
    {
        Check(onlyNulls);
        return 0;
    }
    Check(!onlyNulls && keptBytes == expected.size());
    Check(memcmp(kept.data(), expected.data(), keptBytes) == 0);
    // Nothing meant is left when every one was taken out, and the kept value reads alike.
    std::vector<RenameUnit> again(keptBytes / 2 + 1, 0);
    size_t againBytes = 0;
    Check(FilterRenameList(kept.data(), keptBytes, RenameTakeEvery, Never, nullptr, again.data(),
                           &againBytes) == RenameListUnchanged);
    if (take == RenameTakeEvery)
        Check(FilterRenameList(kept.data(), keptBytes, RenameTakeEvery, RenamePairIsProducts,
                               &scope, again.data(), &againBytes) == RenameListUnchanged);
    return 0;
}
