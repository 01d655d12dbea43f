// src/common/PendingRenames.cpp: the restart's pending renames and deletes in the
// registry, read and rewritten whole (RenameList.h), and the path comparison they need.
#include "common/PendingRenames.h"

#include "common/LateBound.h"
#include "common/LongPath.h"
#include "common/Owned.h"
#include "common/RenameList.h"

#include <string.h>
#include <utility>

// Long enough for any path this program composes and most others; a longer path is
// compared as it is written, only folded to one letter case.
#define COMPARE_CHARS 1024
#define VALUE_ROUNDS 4
#define VALUE_MAX_BYTES 0x40000000u

static const wchar_t* const PendingValueNames[2] = {L"PendingFileRenameOperations",
                                                    L"PendingFileRenameOperations2"};

// Resolved as the program starts, on its one thread: the programs are built without
// thread-safe statics, and the worker thread folds names too.
static const RtlUpcaseUnicodeCharProc Upcase = LateRtlUpcaseUnicodeChar();

// Upper case as the file system folds names (ntdll's table), else the user interface's.
static RenameUnit FoldUnit(RenameUnit unit)
{
    if (Upcase != NULL)
        return (RenameUnit)Upcase((WCHAR)unit);
    WCHAR one[1] = {(WCHAR)unit};
    CharUpperBuffW(one, 1);
    return (RenameUnit)one[0];
}

// A path cut down to this many units is at its root (a drive's "X:\", or the "\\" before
// a server's name): nothing of it exists, and it stays as written.
#define ROOT_PART_UNITS 3

// The long form (or the short one) of the first `units` units of `full` into `form`
// (COMPARE_CHARS); its length, 0 where that part does not exist or its form does not fit.
static DWORD FormOfPart(const wchar_t* full, size_t units, int shortNames, wchar_t* form)
{
    wchar_t part[COMPARE_CHARS];
    memcpy(part, full, units * sizeof(wchar_t));
    part[units] = L'\0';
    DWORD length = shortNames ? GetShortPathNameW(part, form, COMPARE_CHARS)
                              : GetLongPathNameW(part, form, COMPARE_CHARS);
    return length < COMPARE_CHARS ? length : 0;
}

// The deepest level of `full` that exists, in its form: its length, and in `*units` how
// many units of `full` it stands for (0 and 0 where no level above the root exists). The
// path is shortened from its end, a level at a time.
static DWORD ExistingPart(const wchar_t* full, size_t fullLength, int shortNames, wchar_t* form,
                          size_t* units)
{
    size_t cut = fullLength;
    for (;;)
    {
        DWORD formLength = FormOfPart(full, cut, shortNames, form);
        if (formLength != 0)
        {
            *units = cut;
            return formLength;
        }
        while (cut > 0 && full[cut - 1] != L'\\')
            --cut;
        if (cut <= ROOT_PART_UNITS)
        {
            *units = 0;
            return 0;
        }
        --cut; // before the backslash
    }
}

// A path in its full form, in one letter case, each level that exists in its long form
// (or its short one): `out` (COMPARE_CHARS units) and its length, of which the first
// `*existing` units are the levels that exist. The levels below the deepest one that
// exists stay as written. 0 when it does not fit.
static int ComparableForm(const RenameUnit* path, size_t length, int shortNames, RenameUnit* out,
                          size_t* outLength, size_t* existing)
{
    wchar_t raw[COMPARE_CHARS];
    wchar_t full[COMPARE_CHARS];
    wchar_t form[COMPARE_CHARS];
    if (length == 0 || length >= COMPARE_CHARS)
        return 0;
    for (size_t i = 0; i < length; ++i)
        raw[i] = (wchar_t)path[i];
    raw[length] = L'\0';
    DWORD fullLength = GetFullPathNameW(raw, COMPARE_CHARS, full, NULL);
    if (fullLength == 0 || fullLength >= COMPARE_CHARS)
        return 0;
    size_t cut = 0;
    DWORD formLength = ExistingPart(full, fullLength, shortNames, form, &cut);
    size_t rest = fullLength - cut;
    if (formLength + rest >= COMPARE_CHARS)
        return 0;
    for (size_t i = 0; i < formLength; ++i)
        out[i] = FoldUnit((RenameUnit)form[i]);
    for (size_t i = 0; i < rest; ++i)
        out[formLength + i] = FoldUnit((RenameUnit)full[cut + i]);
    *outLength = formLength + rest;
    *existing = formLength;
    return 1;
}

// What a list's paths are compared with: a folder or file in its long form, and with the
// short name of each level that has one.
struct PathTarget
{
    RenameUnit longForm[COMPARE_CHARS];
    size_t longLength;
    RenameUnit shortForm[COMPARE_CHARS];
    size_t shortLength;
    size_t existing; // the units of `longForm` that exist
};

static int PrepareTarget(const wchar_t* path, PathTarget* target)
{
    RenameUnit units[COMPARE_CHARS];
    size_t length = wcslen(path);
    if (length >= COMPARE_CHARS)
        return 0;
    for (size_t i = 0; i < length; ++i)
        units[i] = (RenameUnit)path[i];
    size_t shortExisting = 0;
    return ComparableForm(units, length, 0, target->longForm, &target->longLength,
                          &target->existing) &&
           ComparableForm(units, length, 1, target->shortForm, &target->shortLength,
                          &shortExisting);
}

// Whether `form` is the target itself, or a stream of it.
static int IsExactly(const RenameUnit* form, size_t length, const PathTarget* target)
{
    size_t targetLength = target->longLength;
    while (targetLength != 0 && target->longForm[targetLength - 1] == '\\')
        --targetLength;
    while (length != 0 && form[length - 1] == '\\')
        --length;
    if (!RenamePathIsInOrBelow(form, length, target->longForm, targetLength))
        return 0;
    for (size_t i = targetLength; i < length; ++i)
        if (form[i] == '\\')
            return 0;
    return 1;
}

// Whether `form` lies in a folder the target is to be, by a short name it may get: the
// target's last level does not exist yet, the path's level there is a "~" name that names
// nothing either, and everything above is the same. The file system gives a folder its
// short name only when it is made, so that name cannot be known before; as it names
// nothing now, nobody else's entry is lost.
static int MayBeItsShortName(const RenameUnit* form, size_t length, size_t existing,
                             const PathTarget* target)
{
    size_t parent = target->existing;
    if (parent == 0 || parent >= target->longLength || existing != parent || length <= parent + 1 ||
        form[parent] != '\\' || target->longForm[parent] != '\\' ||
        memcmp(form, target->longForm, parent * sizeof(RenameUnit)) != 0)
        return 0;
    // The target's missing part is its last level alone.
    for (size_t i = parent + 1; i < target->longLength; ++i)
        if (target->longForm[i] == '\\')
            return 0;
    int tilde = 0;
    for (size_t i = parent + 1; i < length && form[i] != '\\' && form[i] != ':'; ++i)
        if (form[i] == '~')
            tilde = 1;
    return tilde;
}

// Whether a DOS path names the target (`exact`) or something in or below it. Its text
// settles most: only a path that can be a spelling of the target is brought into its long
// form, and where that cannot be had, a match by the target's own names stands.
static int PathIsMeant(const RenameUnit* path, size_t length, const PathTarget* target, int exact)
{
    RenameReach reach = RenamePathReaches(path, length, target->longForm, target->longLength,
                                          target->shortForm, target->shortLength, exact, FoldUnit);
    if (reach == RenameReachNone)
        return 0;
    RenameUnit form[COMPARE_CHARS];
    size_t formLength = 0;
    size_t existing = 0;
    if (!ComparableForm(path, length, 0, form, &formLength, &existing))
    {
        if (reach == RenameReachNamed)
            return 1;
        // Too long to bring into its long form: folded only, compared as written.
        formLength = length < COMPARE_CHARS ? length : COMPARE_CHARS;
        for (size_t i = 0; i < formLength; ++i)
            form[i] = FoldUnit(path[i]);
    }
    if (exact)
        return IsExactly(form, formLength, target);
    return RenamePathIsInOrBelow(form, formLength, target->longForm, target->longLength) ||
           MayBeItsShortName(form, formLength, existing, target);
}

// Which pairs go: the product's (RenamePairIsProducts), or, withdrawing, a delete of
// one path.
struct Scope
{
    PathTarget folder; // the install folder, or the path withdrawn
    PathTarget maker;  // not used withdrawing
};

static int ScopePathIsMeant(const RenameUnit* path, size_t length, RenameTarget target,
                            void* context)
{
    const Scope* scope = (const Scope*)context;
    return target == RenameInstallFolder ? PathIsMeant(path, length, &scope->folder, 0)
                                         : PathIsMeant(path, length, &scope->maker, 1);
}

static int WithdrawnPairIsMeant(const RenamePair* pair, void* context)
{
    const Scope* scope = (const Scope*)context;
    const RenameUnit* path = NULL;
    size_t length = 0;
    return pair->destinationLength == 0 &&
           RenameSourceDrivePath(pair->source, pair->sourceLength, &path, &length) &&
           PathIsMeant(path, length, &scope->folder, 1);
}

enum ValueState
{
    ValueMissing,
    ValuePresent,
    ValueUnreadable // an error, or larger than any list looked at
};

// A value as read: its bytes in a block of the process heap.
struct ValueRead
{
    OwnedHeapBlock block;
    DWORD bytes;
    DWORD type;

    const RenameUnit* Units() const
    {
        return (const RenameUnit*)block.Get();
    }
};

// Room for at least one unit, so that an empty value still has a buffer.
static void* AllocateUnits(DWORD bytes)
{
    return HeapAlloc(GetProcessHeap(), 0, bytes + sizeof(RenameUnit));
}

// The whole value in one call (again when it grew meanwhile).
static ValueState ReadValue(HKEY key, const wchar_t* name, ValueRead* read)
{
    read->block.Reset(NULL);
    for (int round = 0; round < VALUE_ROUNDS; ++round)
    {
        DWORD size = 0;
        LONG status = RegQueryValueExW(key, name, NULL, &read->type, NULL, &size);
        if (status == ERROR_FILE_NOT_FOUND)
            return ValueMissing;
        // Any size the process can hold; beyond that, what it holds cannot be told.
        if (status != ERROR_SUCCESS || size > VALUE_MAX_BYTES)
            return ValueUnreadable;
        OwnedHeapBlock units(AllocateUnits(size));
        if (!units.IsHeld())
            return ValueUnreadable;
        DWORD got = size;
        status = RegQueryValueExW(key, name, NULL, &read->type, (BYTE*)units.Get(), &got);
        if (status == ERROR_SUCCESS)
        {
            read->block = std::move(units);
            read->bytes = got;
            return ValuePresent;
        }
        if (status == ERROR_FILE_NOT_FOUND)
            return ValueMissing;
        if (status != ERROR_MORE_DATA)
            return ValueUnreadable;
    }
    return ValueUnreadable;
}

// Whether the value still holds exactly these bytes.
static int ValueIsStill(HKEY key, const wchar_t* name, const ValueRead* before)
{
    ValueRead now;
    return ReadValue(key, name, &now) == ValuePresent && now.type == before->type &&
           now.bytes == before->bytes && memcmp(now.Units(), before->Units(), before->bytes) == 0;
}

enum ValueOutcome
{
    ValueFailed,          // a meant entry may still be there
    ValueNotMeant,        // none is there
    ValueTakenOut,        // the value was rewritten without it
    ValueChangedMeanwhile // another program changed it after it was read: read it again
};

// The list without its meant pairs in place of what was read, or the value gone where
// nothing is kept.
static ValueOutcome StoreKept(HKEY key, const wchar_t* name, const void* kept, size_t keptBytes)
{
    LONG status = keptBytes == 0 ? RegDeleteValueW(key, name)
                                 : RegSetValueExW(key, name, 0, REG_MULTI_SZ, (const BYTE*)kept,
                                                  (DWORD)keptBytes);
    return status == ERROR_SUCCESS ? ValueTakenOut : ValueFailed;
}

// A list read once: its meant pairs taken out, written only over what was read, so that
// an entry another program added meanwhile is never lost.
static ValueOutcome CleanList(HKEY key, const wchar_t* name, const ValueRead* read,
                              RenameListTake take, RenamePairTest test, void* context)
{
    OwnedHeapBlock kept(AllocateUnits(read->bytes));
    if (!kept.IsHeld())
        return ValueFailed;
    size_t keptBytes = 0;
    RenameListResult result = FilterRenameList(read->Units(), read->bytes, take, test, context,
                                               (RenameUnit*)kept.Get(), &keptBytes);
    if (result == RenameListUnexpected)
        return ValueFailed;
    if (result == RenameListUnchanged)
        return ValueNotMeant;
    if (!ValueIsStill(key, name, read))
        return ValueChangedMeanwhile;
    return StoreKept(key, name, kept.Get(), keptBytes);
}

// One reading of the value and what it comes to. A value of another type stays as it
// is; it counts as failed only when one of its strings is meant.
static ValueOutcome CleanValueOnce(HKEY key, const wchar_t* name, RenameListTake take,
                                   RenamePairTest test, void* context)
{
    ValueRead read;
    ValueState state = ReadValue(key, name, &read);
    if (state == ValueMissing)
        return ValueNotMeant;
    if (state != ValuePresent)
        return ValueFailed;
    if (read.type != REG_MULTI_SZ)
        return RenameListNames(read.Units(), read.bytes, test, context) ? ValueFailed
                                                                        : ValueNotMeant;
    return CleanList(key, name, &read, take, test, context);
}

// Takes the meant pairs out of one value, read again while others change it meanwhile.
// A list where a meant entry lies in a part that the system's reading leaves unclear
// counts as failed.
static ValueOutcome CleanValue(HKEY key, const wchar_t* name, RenameListTake take,
                               RenamePairTest test, void* context)
{
    for (int round = 0; round < VALUE_ROUNDS; ++round)
    {
        ValueOutcome outcome = CleanValueOnce(key, name, take, test, context);
        if (outcome != ValueChangedMeanwhile)
            return outcome;
    }
    return ValueFailed;
}

// The key with write access where it may be had; read-only otherwise, so that a value
// without anything meant still counts as clean.
static int OpenSessionManager(HKEY* key)
{
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, PENDING_RENAMES_KEY, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                      key) == ERROR_SUCCESS)
        return 1;
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, PENDING_RENAMES_KEY, 0, KEY_QUERY_VALUE, key) ==
           ERROR_SUCCESS;
}

int TakeOutPendingRenamesOf(const wchar_t* installFolder, const wchar_t* makerFolder)
{
    OwnedHeapBlock block(HeapAlloc(GetProcessHeap(), 0, sizeof(Scope)));
    if (!block.IsHeld())
        return 0;
    Scope* scope = (Scope*)block.Get();
    RenameScope products = {ScopePathIsMeant, scope};
    OwnedKey key;
    int ready = PrepareTarget(installFolder, &scope->folder) &&
                PrepareTarget(makerFolder, &scope->maker) && OpenSessionManager(key.Receive());
    int clean = ready;
    for (int i = 0; ready && i < 2; ++i)
        if (CleanValue(key.Get(), PendingValueNames[i], RenameTakeEvery, RenamePairIsProducts,
                       &products) == ValueFailed)
            clean = 0;
    return clean;
}

int WithdrawPendingDelete(const wchar_t* path)
{
    OwnedHeapBlock block(HeapAlloc(GetProcessHeap(), 0, sizeof(Scope)));
    if (!block.IsHeld())
        return 0;
    Scope* scope = (Scope*)block.Get();
    OwnedKey key;
    ValueOutcome outcome = ValueFailed;
    if (PrepareTarget(path, &scope->folder) && OpenSessionManager(key.Receive()))
    {
        // MoveFileExW adds to the first value; the second is looked at when it holds none.
        outcome = CleanValue(key.Get(), PendingValueNames[0], RenameTakeLast, WithdrawnPairIsMeant,
                             scope);
        if (outcome == ValueNotMeant)
            outcome = CleanValue(key.Get(), PendingValueNames[1], RenameTakeLast,
                                 WithdrawnPairIsMeant, scope);
    }
    return outcome != ValueFailed;
}
