// src/common/RenameList.h: the system's list of renames and deletes to carry out at the
// next restart, as a registry value holds it (PendingFileRenameOperations): pairs of
// null-terminated UTF-16 strings, source then destination. An empty destination deletes
// the source; paths carry the "\??\" prefix, a destination may start with "!" (replace
// what is there). The list ends in a null, often followed by more that other programs
// leave; the system stops at that empty source, but MoveFileExW appends its next entry
// after them. So every nonempty string where a source is due starts a pair, and the nulls
// before it stay as they were. Pure code over the value's bytes, without the system, so
// that it builds and is tested natively too.
#pragma once

#include <stddef.h>

typedef unsigned short RenameUnit; // one UTF-16 code unit, as the registry stores it

struct RenamePair
{
    const RenameUnit* source; // within the value, not null-terminated here
    size_t sourceLength;
    const RenameUnit* destination;
    size_t destinationLength;
};

// Whether a pair (or, for RenameListNames, a single string as `source`) is meant. Called
// once for each pair.
typedef int (*RenamePairTest)(const RenamePair* pair, void* context);

enum RenameListResult
{
    RenameListUnchanged, // no pair meant: the value stays as it is
    RenameListChanged,   // `out` holds the value without the pairs taken out
    RenameListUnexpected // something meant lies in a pair the value ends inside: leave it
};

// Which pairs go: every one the test means, or only the last one it means.
enum RenameListTake
{
    RenameTakeEvery,
    RenameTakeLast
};

// Copies the value (`bytes` long, at `value`) into `out`, which holds as many bytes,
// without the pairs taken out; every other pair, every null between or after them, and
// a last pair the value ends inside or an odd byte keep their bytes and their place. The
// test also sees, as a pair, the one the value ends inside: where it means that one, the
// value is unexpected. `*outBytes` is the new length: 0 when nothing but nulls is left
// (the value is then better deleted).
RenameListResult FilterRenameList(const RenameUnit* value, size_t bytes, RenameListTake take,
                                  RenamePairTest test, void* context, RenameUnit* out,
                                  size_t* outBytes);

// For a value that is no such list: whether any of its null-separated strings (a last one
// without its null included) is meant by `test`, each given as a pair's source with an
// empty destination.
int RenameListNames(const RenameUnit* value, size_t bytes, RenamePairTest test, void* context);

// The DOS path of an entry of the form "\??\X:\...", without the prefix (and, for a
// destination, without a leading "!"); 0 for any other form (a UNC or volume path, a bare
// path), which names no folder of a drive letter.
int RenameSourceDrivePath(const RenameUnit* source, size_t length, const RenameUnit** path,
                          size_t* pathLength);
int RenameDestinationDrivePath(const RenameUnit* destination, size_t length,
                               const RenameUnit** path, size_t* pathLength);

// The product's part of a list: every pair whose source or destination (a drive path,
// see above) is in or below the install folder, and a delete (an empty destination) of
// the maker's folder itself. Which paths those are, `test` says; `RenamePairIsProducts`
// is a RenamePairTest over a RenameScope.
enum RenameTarget
{
    RenameInstallFolder, // the folder or anything in or below it
    RenameMakerFolder    // the folder itself
};
typedef int (*RenamePathTest)(const RenameUnit* path, size_t length, RenameTarget target,
                              void* context);
struct RenameScope
{
    RenamePathTest test;
    void* context;
};
int RenamePairIsProducts(const RenamePair* pair, void* scope);

// Whether `path` is `folder` or lies below it, on a component boundary ("TOLVA2" is not
// below "TOLVA"; a stream, "TOLVA::$DATA", is the folder), code unit by code unit: the
// caller brings both into one form first (full, long, one letter case). A trailing
// backslash of either is no component.
int RenamePathIsInOrBelow(const RenameUnit* path, size_t pathLength, const RenameUnit* folder,
                          size_t folderLength);

// One code unit in one letter case, as the file system folds names.
typedef RenameUnit (*RenameFold)(RenameUnit unit);

// What the text of a DOS path alone says about whether it names a target (a folder and
// what lies below it, or one path exactly).
enum RenameReach
{
    RenameReachNone,   // no spelling of the target: neither its long nor its short names
    RenameReachNamed,  // the target's own names, level by level
    RenameReachUnclear // a "." or ".." level, an empty one or a "/": only its full form tells
};

// The target is given twice, folded and with as many components each: in its long form
// and with each level's short (8.3) name, or the long one where it has none (a level that
// does not exist yet). A level of `path` is compared up to a ":" (a stream of it names the
// same file or folder). A "~" name where the target's level has no short name of its own
// is unclear. `exact`: the target itself only, not what lies below it.
RenameReach RenamePathReaches(const RenameUnit* path, size_t length, const RenameUnit* longForm,
                              size_t longLength, const RenameUnit* shortForm, size_t shortLength,
                              int exact, RenameFold fold);
