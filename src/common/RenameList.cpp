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

// Whether the value is whole pairs and one final null (or empty); `units` its length.
static int CheckLayout(const RenameUnit* value, size_t bytes, size_t* units)
{
    if (bytes > RENAME_LIST_MAX_BYTES || bytes % sizeof(RenameUnit) != 0)
        return 0;
    *units = bytes / sizeof(RenameUnit);
    // Empty, or the final null alone.
    if (*units == 0 || (*units == 1 && value[0] == 0))
        return 1;
    if (value[*units - 1] != 0)
        return 0;
    // Strings up to the final null, an even number of them.
    const RenameUnit* end = value + *units - 1;
    size_t strings = 0;
    for (const RenameUnit* p = value; p < end; ++strings)
    {
        size_t length = 0;
        if (!StringEnd(p, end, &length))
            return 0;
        p += length + 1;
    }
    return strings % 2 == 0;
}

// The pair at `p` (before `end`); moves `p` past it.
static RenamePair NextPair(const RenameUnit** p, const RenameUnit* end)
{
    RenamePair pair;
    pair.source = *p;
    StringEnd(pair.source, end, &pair.sourceLength);
    pair.destination = pair.source + pair.sourceLength + 1;
    StringEnd(pair.destination, end, &pair.destinationLength);
    *p = pair.destination + pair.destinationLength + 1;
    return pair;
}

RenameListResult FilterRenameList(const RenameUnit* value, size_t bytes, RenameListTake take,
                                  RenamePairTest test, void* context, RenameUnit* out,
                                  size_t* outBytes)
{
    *outBytes = 0;
    size_t units = 0;
    if (!CheckLayout(value, bytes, &units))
        return RenameListUnexpected;
    if (units <= 1)
        return RenameListUnchanged;
    const RenameUnit* end = value + units - 1;
    // Which pair goes last, for RenameTakeLast; every meant one otherwise.
    size_t meant = 0;
    size_t lastMeant = 0;
    size_t index = 0;
    for (const RenameUnit* p = value; p < end; ++index)
    {
        RenamePair pair = NextPair(&p, end);
        if (test(&pair, context))
        {
            ++meant;
            lastMeant = index;
        }
    }
    if (meant == 0)
        return RenameListUnchanged;
    size_t written = 0;
    index = 0;
    for (const RenameUnit* p = value; p < end; ++index)
    {
        const RenameUnit* start = p;
        RenamePair pair = NextPair(&p, end);
        int goes = take == RenameTakeLast ? index == lastMeant : test(&pair, context);
        if (goes)
            continue;
        size_t length = (size_t)(p - start);
        memcpy(out + written, start, length * sizeof(RenameUnit));
        written += length;
    }
    if (written != 0)
        out[written++] = 0; // the final null
    *outBytes = written * sizeof(RenameUnit);
    return RenameListChanged;
}

int RenameListNames(const RenameUnit* value, size_t bytes, RenamePairTest test, void* context)
{
    if (bytes > RENAME_LIST_MAX_BYTES)
        bytes = RENAME_LIST_MAX_BYTES;
    const RenameUnit* end = value + bytes / sizeof(RenameUnit);
    static const RenameUnit empty[1] = {0};
    for (const RenameUnit* p = value; p < end;)
    {
        RenamePair pair;
        pair.source = p;
        StringEnd(p, end, &pair.sourceLength);
        pair.destination = empty;
        pair.destinationLength = 0;
        if (pair.sourceLength != 0 && test(&pair, context))
            return 1;
        p += pair.sourceLength + 1;
    }
    return 0;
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
    return pathLength == folderLength || path[folderLength] == '\\';
}
