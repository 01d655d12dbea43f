// src/common/RenameList.h: the system's list of renames and deletes to carry out at the
// next restart, as a registry value holds it (PendingFileRenameOperations): pairs of
// null-terminated UTF-16 strings, source then destination, and one final null. An empty
// destination deletes the source; sources carry the "\??\" prefix, a destination may
// start with "!" (replace what is there). Pure code over the value's bytes, without the
// system, so that it builds and is tested natively too.
#pragma once

#include <stddef.h>

typedef unsigned short RenameUnit; // one UTF-16 code unit, as the registry stores it

// The largest value looked at; one beyond it counts as unexpected.
#define RENAME_LIST_MAX_BYTES (4u * 1024u * 1024u)

struct RenamePair
{
    const RenameUnit* source; // within the value, not null-terminated here
    size_t sourceLength;
    const RenameUnit* destination;
    size_t destinationLength;
};

// Whether a pair (or, for RenameListNames, a single string as `source`) is meant.
typedef int (*RenamePairTest)(const RenamePair* pair, void* context);

enum RenameListResult
{
    RenameListUnchanged, // no pair meant: the value stays as it is
    RenameListChanged,   // `out` holds the value without the pairs taken out
    RenameListUnexpected // not whole pairs with one final null, or too large: leave it
};

// Which pairs go: every one the test means, or only the last one it means.
enum RenameListTake
{
    RenameTakeEvery,
    RenameTakeLast
};

// Copies the value (`bytes` long, at `value`) into `out`, which holds as many bytes,
// without the pairs taken out; every other pair keeps its bytes and its place. A value of
// no bytes, or of only the final null, is an empty list. `*outBytes` is the new length:
// 0 when no pair is left (the value is then better deleted), else ending in the final null.
RenameListResult FilterRenameList(const RenameUnit* value, size_t bytes, RenameListTake take,
                                  RenamePairTest test, void* context, RenameUnit* out,
                                  size_t* outBytes);

// For a value that is no such list: whether any of its null-separated strings (a last one
// without its null included) is meant by `test`, each given as a pair's source with an
// empty destination. Looks at no more than RENAME_LIST_MAX_BYTES.
int RenameListNames(const RenameUnit* value, size_t bytes, RenamePairTest test, void* context);

// The DOS path of a source of the form "\??\X:\...", without the prefix; 0 for any other
// form (a UNC or volume path, a bare path), which names no folder of a drive letter.
int RenameSourceDrivePath(const RenameUnit* source, size_t length, const RenameUnit** path,
                          size_t* pathLength);

// Whether `path` is `folder` or lies below it, on a component boundary ("TOLVA2" is not
// below "TOLVA"), code unit by code unit: the caller brings both into one form first
// (full, long, one letter case). A trailing backslash of either is no component.
int RenamePathIsInOrBelow(const RenameUnit* path, size_t pathLength, const RenameUnit* folder,
                          size_t folderLength);
