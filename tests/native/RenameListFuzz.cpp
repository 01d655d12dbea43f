// tests/native/RenameListFuzz.cpp: libFuzzer target for the restart's rename list on any
// value. The first byte picks the folders and whether every meant pair goes or the last
// one; the rest is the value. Read as the system reads it (pairs up to an empty source or
// the end, then whatever follows), what is kept must be the input's pairs, in order,
// without exactly the ones taken out, followed by the input's rest byte for byte.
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

// A value as the system reads it: its whole pairs, as [start, end) in units, and the
// unit where the rest begins.
struct Reading
{
    std::vector<size_t> starts, ends;
    size_t rest = 0;
};

Reading Read(const RenameUnit* value, size_t units)
{
    Reading reading;
    size_t p = 0;
    while (p < units && value[p] != 0)
    {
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

bool SamePair(const RenameUnit* a, size_t aStart, size_t aEnd, const RenameUnit* b, size_t bStart,
              size_t bEnd)
{
    return aEnd - aStart == bEnd - bStart &&
           memcmp(a + aStart, b + bStart, (aEnd - aStart) * sizeof(RenameUnit)) == 0;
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
    // The pairs that stay, in order.
    std::vector<size_t> stays;
    for (size_t i = 0; i < in.starts.size(); ++i)
        if (take == RenameTakeEvery ? !meant[i] : i != lastMeant)
            stays.push_back(i);
    const size_t restBytes = bytes - in.rest * 2;
    const uint8_t* rest = data + 1 + in.rest * 2;
    if (keptBytes == 0)
    {
        // Deleted: nothing stays, and nothing but nulls followed.
        Check(stays.empty());
        for (size_t i = 0; i < restBytes; ++i)
            Check(rest[i] == 0);
        return 0;
    }
    const Reading out = Read(kept.data(), keptBytes / 2);
    Check(out.starts.size() == stays.size());
    for (size_t i = 0; i < stays.size(); ++i)
        Check(SamePair(kept.data(), out.starts[i], out.ends[i], value.data(), in.starts[stays[i]],
                       in.ends[stays[i]]));
    Check(keptBytes - out.rest * 2 == restBytes);
    Check(memcmp(reinterpret_cast<const uint8_t*>(kept.data()) + out.rest * 2, rest, restBytes) ==
          0);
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
