// src/common/RenameList.cpp: see RenameList.h.
#include "common/RenameList.h"

#include <string.h>

// The length of the string at `at`, and whether its null lies before `end`.
static int StringEnd(const RenameUnit* at, const RenameUnit* end, size_t* length)
{
    const RenameUnit* p = at;
    while (p < end && *p != 0)
        ++p;
    *length = (size_t)(p - at);
    return p < end;
}

// Every string from `p` to `end`, as a source and as a destination (a string there may
// have been either): whether the test means one.
static int AnyStringMeant(const RenameUnit* p, const RenameUnit* end, RenamePairTest test,
                          void* context)
{
    static const RenameUnit empty[1] = {0};
    while (p < end)
    {
        size_t length = 0;
        StringEnd(p, end, &length);
        if (length != 0)
        {
            RenamePair asSource = {p, length, empty, 0};
            RenamePair asDestination = {empty, 0, p, length};
            if (test(&asSource, context) || test(&asDestination, context))
                return 1;
        }
        p += length + 1;
    }
    return 0;
}

static int OnlyNulls(const unsigned char* p, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i)
        if (p[i] != 0)
            return 0;
    return 1;
}

// The pair that starts at `p`; 0 when the value ends inside it (its destination then
// starts at `end`, or is cut short there).
static int ReadPair(const RenameUnit* p, const RenameUnit* end, RenamePair* pair)
{
    pair->source = p;
    int whole = StringEnd(p, end, &pair->sourceLength);
    pair->destination = whole ? p + pair->sourceLength + 1 : end;
    pair->destinationLength = 0;
    return whole && StringEnd(pair->destination, end, &pair->destinationLength);
}

RenameListResult FilterRenameList(const RenameUnit* value, size_t bytes, RenameListTake take,
                                  RenamePairTest test, void* context, RenameUnit* out,
                                  size_t* outBytes)
{
    *outBytes = 0;
    const RenameUnit* end = value + bytes / sizeof(RenameUnit);
    size_t written = 0; // units in `out` (taking every meant pair)
    size_t meant = 0;
    const RenameUnit* lastStart = NULL; // the last meant pair
    const RenameUnit* lastEnd = NULL;
    const RenameUnit* p = value;
    while (p < end)
    {
        // The list's end, and the padding after it: kept as they are.
        if (*p == 0)
        {
            if (take == RenameTakeEvery)
                out[written++] = 0;
            ++p;
            continue;
        }
        RenamePair pair;
        if (!ReadPair(p, end, &pair))
        {
            // The value ends inside this pair: what the system makes of it is unclear, so
            // it stays as it is, which is safe only when it is none of the meant.
            if (test(&pair, context))
                return RenameListUnexpected;
            break;
        }
        const RenameUnit* next = pair.destination + pair.destinationLength + 1;
        if (test(&pair, context))
        {
            ++meant;
            lastStart = p;
            lastEnd = next;
        }
        else if (take == RenameTakeEvery)
        {
            memcpy(out + written, p, (size_t)(next - p) * sizeof(RenameUnit));
            written += (size_t)(next - p);
        }
        p = next;
    }
    if (meant == 0)
        return RenameListUnchanged;
    // What the value ends inside, and an odd byte, follow as they were.
    const unsigned char* rest = (const unsigned char*)p;
    size_t restBytes = bytes - (size_t)(p - value) * sizeof(RenameUnit);
    if (take == RenameTakeLast)
    {
        size_t before = (size_t)(lastStart - value);
        size_t after = (size_t)(p - lastEnd);
        memcpy(out, value, before * sizeof(RenameUnit));
        memcpy(out + before, lastEnd, after * sizeof(RenameUnit));
        written = before + after;
    }
    memcpy((unsigned char*)(out + written), rest, restBytes);
    size_t total = written * sizeof(RenameUnit) + restBytes;
    // Nothing left but nulls: the value is better deleted.
    *outBytes = OnlyNulls((const unsigned char*)out, total) ? 0 : total;
    return RenameListChanged;
}

int RenameListNames(const RenameUnit* value, size_t bytes, RenamePairTest test, void* context)
{
    return AnyStringMeant(value, value + bytes / sizeof(RenameUnit), test, context);
}

int RenameSourceDrivePath(const RenameUnit* source, size_t length, const RenameUnit** path,
                          size_t* pathLength)
{
    // "\??\" then a letter, a colon and a backslash.
    if (length < 7 || source[0] != '\\' || source[1] != '?' || source[2] != '?' ||
        source[3] != '\\' || source[5] != ':' || source[6] != '\\')
        return 0;
    RenameUnit letter = source[4];
    if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')))
        return 0;
    *path = source + 4;
    *pathLength = length - 4;
    return 1;
}

int RenameDestinationDrivePath(const RenameUnit* destination, size_t length,
                               const RenameUnit** path, size_t* pathLength)
{
    if (length != 0 && destination[0] == '!')
    {
        ++destination;
        --length;
    }
    return RenameSourceDrivePath(destination, length, path, pathLength);
}

int RenamePairIsProducts(const RenamePair* pair, void* scope)
{
    const RenameScope* s = (const RenameScope*)scope;
    const RenameUnit* path = NULL;
    size_t length = 0;
    if (RenameSourceDrivePath(pair->source, pair->sourceLength, &path, &length) &&
        (s->test(path, length, RenameInstallFolder, s->context) ||
         (pair->destinationLength == 0 && s->test(path, length, RenameMakerFolder, s->context))))
        return 1;
    return RenameDestinationDrivePath(pair->destination, pair->destinationLength, &path, &length) &&
           s->test(path, length, RenameInstallFolder, s->context);
}

int RenamePathIsInOrBelow(const RenameUnit* path, size_t pathLength, const RenameUnit* folder,
                          size_t folderLength)
{
    while (folderLength != 0 && folder[folderLength - 1] == '\\')
        --folderLength;
    if (folderLength == 0 || pathLength < folderLength)
        return 0;
    for (size_t i = 0; i < folderLength; ++i)
        if (path[i] != folder[i])
            return 0;
    return pathLength == folderLength || path[folderLength] == '\\' || path[folderLength] == ':';
}

// One level of a path: [start, start + length), and where the next one starts.
struct Level
{
    const RenameUnit* start;
    size_t length;
};

// The level at `*p` (before `end`); moves `*p` past it and its backslash.
static Level NextLevel(const RenameUnit** p, const RenameUnit* end)
{
    Level level = {*p, 0};
    while (*p < end && **p != '\\')
        ++*p;
    level.length = (size_t)(*p - level.start);
    if (*p < end)
        ++*p;
    return level;
}

// Whether only backslashes are left from `p`.
static int NoMoreLevels(const RenameUnit* p, const RenameUnit* end)
{
    while (p < end && *p == '\\')
        ++p;
    return p == end;
}

// A level as named, without a stream (":...").
static size_t NameLength(Level level)
{
    size_t length = 0;
    while (length < level.length && level.start[length] != ':')
        ++length;
    return length;
}

static int SameName(Level level, size_t length, Level target, RenameFold fold)
{
    if (length != NameLength(target))
        return 0;
    for (size_t i = 0; i < length; ++i)
        if (fold(level.start[i]) != target.start[i])
            return 0;
    return 1;
}

static int IsUnclearLevel(Level level, int last)
{
    if (level.length == 0)
        return !last; // "a\\b"; a trailing backslash is no level
    for (size_t i = 0; i < level.length; ++i)
        if (level.start[i] == '/')
            return 1;
    return (level.length == 1 && level.start[0] == '.') ||
           (level.length == 2 && level.start[0] == '.' && level.start[1] == '.');
}

static int HasTilde(Level level, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (level.start[i] == '~')
            return 1;
    return 0;
}

RenameReach RenamePathReaches(const RenameUnit* path, size_t length, const RenameUnit* longForm,
                              size_t longLength, const RenameUnit* shortForm, size_t shortLength,
                              int exact, RenameFold fold)
{
    const RenameUnit* end = path + length;
    for (const RenameUnit* p = path; p < end;)
    {
        Level level = NextLevel(&p, end);
        if (IsUnclearLevel(level, NoMoreLevels(p, end)))
            return RenameReachUnclear;
    }
    while (longLength != 0 && longForm[longLength - 1] == '\\')
        --longLength;
    while (shortLength != 0 && shortForm[shortLength - 1] == '\\')
        --shortLength;
    if (longLength == 0)
        return RenameReachNone;
    const RenameUnit* p = path;
    const RenameUnit* longEnd = longForm + longLength;
    const RenameUnit* shortEnd = shortForm + shortLength;
    const RenameUnit* l = longForm;
    const RenameUnit* s = shortForm;
    while (l < longEnd)
    {
        if (NoMoreLevels(p, end))
            return RenameReachNone; // above the target
        Level level = NextLevel(&p, end);
        Level longLevel = NextLevel(&l, longEnd);
        Level shortLevel = s < shortEnd ? NextLevel(&s, shortEnd) : longLevel;
        size_t name = NameLength(level);
        if (SameName(level, name, longLevel, fold) || SameName(level, name, shortLevel, fold))
            continue;
        // A short name the target's level does not have yet may be the one it gets.
        if (HasTilde(level, name) && SameName(shortLevel, NameLength(shortLevel), longLevel, fold))
            return RenameReachUnclear;
        return RenameReachNone;
    }
    return !exact || NoMoreLevels(p, end) ? RenameReachNamed : RenameReachNone;
}
