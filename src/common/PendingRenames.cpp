// src/common/PendingRenames.cpp: the restart's pending renames and deletes in the
// registry, read and rewritten whole (RenameList.h), and the path comparison they need.
#include "common/PendingRenames.h"

#include "common/LateBound.h"
#include "common/LongPath.h"
#include "common/Owned.h"
#include "common/RenameList.h"

#include <string.h>

// Long enough for any path this program composes and most others; a longer source is
// compared as it is written, only folded to one letter case.
#define COMPARE_CHARS 1024
#define VALUE_ROUNDS 4

static const wchar_t* const PendingValueNames[2] = {L"PendingFileRenameOperations",
                                                    L"PendingFileRenameOperations2"};

// Upper case as the file system folds names (ntdll's table), else the user interface's.
static RenameUnit FoldUnit(RenameUnit unit)
{
    static RtlUpcaseUnicodeCharProc upcase = LateRtlUpcaseUnicodeChar();
    if (upcase != NULL)
        return (RenameUnit)upcase((WCHAR)unit);
    WCHAR one[1] = {(WCHAR)unit};
    CharUpperBuffW(one, 1);
    return (RenameUnit)one[0];
}

// A path in its full, long form, in one letter case: `out` (COMPARE_CHARS units) and its
// length. The long form is that of the deepest part that exists, the rest as written.
// 0 when it does not fit.
static int ComparableForm(const RenameUnit* path, size_t length, RenameUnit* out, size_t* outLength)
{
    wchar_t raw[COMPARE_CHARS];
    wchar_t full[COMPARE_CHARS];
    wchar_t longForm[COMPARE_CHARS];
    if (length == 0 || length >= COMPARE_CHARS)
        return 0;
    for (size_t i = 0; i < length; ++i)
        raw[i] = (wchar_t)path[i];
    raw[length] = L'\0';
    DWORD fullLength = GetFullPathNameW(raw, COMPARE_CHARS, full, NULL);
    if (fullLength == 0 || fullLength >= COMPARE_CHARS)
        return 0;
    // Shortened from its end until a part is found that exists.
    size_t cut = fullLength;
    DWORD longLength = 0;
    for (;;)
    {
        wchar_t saved = full[cut];
        full[cut] = L'\0';
        longLength = GetLongPathNameW(full, longForm, COMPARE_CHARS);
        full[cut] = saved;
        if (longLength != 0 && longLength < COMPARE_CHARS)
            break;
        while (cut > 0 && full[cut - 1] != L'\\')
            --cut;
        // Down to "X:\" or "\\server\": nothing of it exists, it stays as written.
        if (cut <= 3)
        {
            longLength = 0;
            cut = 0;
            break;
        }
        --cut; // before the backslash
    }
    size_t rest = fullLength - cut;
    if (longLength + rest >= COMPARE_CHARS)
        return 0;
    for (size_t i = 0; i < longLength; ++i)
        out[i] = FoldUnit((RenameUnit)longForm[i]);
    for (size_t i = 0; i < rest; ++i)
        out[longLength + i] = FoldUnit((RenameUnit)full[cut + i]);
    *outLength = longLength + rest;
    return 1;
}

static int ComparableFormOf(const wchar_t* path, RenameUnit* out, size_t* outLength)
{
    RenameUnit units[COMPARE_CHARS];
    size_t length = wcslen(path);
    if (length >= COMPARE_CHARS)
        return 0;
    for (size_t i = 0; i < length; ++i)
        units[i] = (RenameUnit)path[i];
    return ComparableForm(units, length, out, outLength);
}

// What a pair is compared with: a folder, or one path exactly.
struct PathTarget
{
    RenameUnit form[COMPARE_CHARS];
    size_t length;
    int exactDelete; // the path itself, with an empty destination
};

static int SourceIsMeant(const RenamePair* pair, void* context)
{
    const PathTarget* target = (const PathTarget*)context;
    if (target->exactDelete && pair->destinationLength != 0)
        return 0;
    const RenameUnit* path = NULL;
    size_t length = 0;
    if (!RenameSourceDrivePath(pair->source, pair->sourceLength, &path, &length))
        return 0;
    RenameUnit form[COMPARE_CHARS];
    size_t formLength = 0;
    if (ComparableForm(path, length, form, &formLength))
    {
        path = form;
        length = formLength;
    }
    else
    {
        // Too long to bring into its long form: folded only, compared up to the target's length.
        if (length > target->length)
            length = target->length + 1;
        for (size_t i = 0; i < length; ++i)
            form[i] = FoldUnit(path[i]);
        path = form;
    }
    if (!RenamePathIsInOrBelow(path, length, target->form, target->length))
        return 0;
    return !target->exactDelete ||
           RenamePathIsInOrBelow(target->form, target->length, path, length);
}

static void FreeUnits(RenameUnit* units)
{
    if (units != NULL)
        HeapFree(GetProcessHeap(), 0, units);
}

enum ValueState
{
    ValueMissing,
    ValuePresent,
    ValueUnreadable // an error, or larger than any list looked at
};

// The whole value in one call (again when it grew meanwhile); the caller frees `*data`.
static ValueState ReadValue(HKEY key, const wchar_t* name, RenameUnit** data, DWORD* bytes,
                            DWORD* type)
{
    *data = NULL;
    for (int round = 0; round < VALUE_ROUNDS; ++round)
    {
        DWORD size = 0;
        LONG status = RegQueryValueExW(key, name, NULL, type, NULL, &size);
        if (status == ERROR_FILE_NOT_FOUND)
            return ValueMissing;
        if (status != ERROR_SUCCESS || size > RENAME_LIST_MAX_BYTES)
            return ValueUnreadable;
        // Room for at least one unit, so that an empty value still has a buffer.
        RenameUnit* units = (RenameUnit*)HeapAlloc(GetProcessHeap(), 0, size + sizeof(RenameUnit));
        if (units == NULL)
            return ValueUnreadable;
        DWORD got = size;
        status = RegQueryValueExW(key, name, NULL, type, (BYTE*)units, &got);
        if (status == ERROR_SUCCESS)
        {
            *data = units;
            *bytes = got;
            return ValuePresent;
        }
        FreeUnits(units);
        if (status == ERROR_FILE_NOT_FOUND)
            return ValueMissing;
        if (status != ERROR_MORE_DATA)
            return ValueUnreadable;
    }
    return ValueUnreadable;
}

// Whether the value still holds exactly these bytes.
static int ValueIsStill(HKEY key, const wchar_t* name, const RenameUnit* data, DWORD bytes,
                        DWORD type)
{
    RenameUnit* now = NULL;
    DWORD nowBytes = 0;
    DWORD nowType = 0;
    int same = ReadValue(key, name, &now, &nowBytes, &nowType) == ValuePresent && nowType == type &&
               nowBytes == bytes && memcmp(now, data, bytes) == 0;
    FreeUnits(now);
    return same;
}

enum ValueOutcome
{
    ValueFailed,   // a meant entry may still be there
    ValueNotMeant, // none is there
    ValueTakenOut  // the value was rewritten without it
};

// Takes the meant pairs out of one value. An unexpected value stays as it is; it counts
// as failed only when one of its strings is meant.
static ValueOutcome CleanValue(HKEY key, const wchar_t* name, RenameListTake take,
                               PathTarget* target)
{
    for (int round = 0; round < VALUE_ROUNDS; ++round)
    {
        RenameUnit* data = NULL;
        DWORD bytes = 0;
        DWORD type = 0;
        ValueState read = ReadValue(key, name, &data, &bytes, &type);
        if (read != ValuePresent)
            return read == ValueMissing ? ValueNotMeant : ValueFailed;
        RenameUnit* kept = (RenameUnit*)HeapAlloc(GetProcessHeap(), 0, bytes + sizeof(RenameUnit));
        if (kept == NULL)
        {
            FreeUnits(data);
            return ValueFailed;
        }
        size_t keptBytes = 0;
        RenameListResult result =
            type != REG_MULTI_SZ
                ? RenameListUnexpected
                : FilterRenameList(data, bytes, take, SourceIsMeant, target, kept, &keptBytes);
        ValueOutcome outcome = ValueNotMeant;
        int again = 0;
        if (result == RenameListUnexpected)
            outcome =
                RenameListNames(data, bytes, SourceIsMeant, target) ? ValueFailed : ValueNotMeant;
        else if (result == RenameListChanged)
        {
            // Written only over what was read: an entry another program added meanwhile
            // is never lost, the list is read again instead.
            if (!ValueIsStill(key, name, data, bytes, type))
                again = 1;
            else if (keptBytes == 0)
                outcome = RegDeleteValueW(key, name) == ERROR_SUCCESS ? ValueTakenOut : ValueFailed;
            else
                outcome = RegSetValueExW(key, name, 0, REG_MULTI_SZ, (const BYTE*)kept,
                                         (DWORD)keptBytes) == ERROR_SUCCESS
                              ? ValueTakenOut
                              : ValueFailed;
        }
        FreeUnits(kept);
        FreeUnits(data);
        if (!again)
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

// The target in its comparable form, and the key.
static int Prepare(const wchar_t* path, int exactDelete, PathTarget* target, HKEY* key)
{
    target->exactDelete = exactDelete;
    return ComparableFormOf(path, target->form, &target->length) && OpenSessionManager(key);
}

int TakeOutPendingRenamesBelow(const wchar_t* folder)
{
    PathTarget target;
    OwnedKey key;
    if (!Prepare(folder, 0, &target, key.Receive()))
        return 0;
    int clean = 1;
    for (int i = 0; i < 2; ++i)
        if (CleanValue(key.Get(), PendingValueNames[i], RenameTakeEvery, &target) == ValueFailed)
            clean = 0;
    return clean;
}

int WithdrawPendingDelete(const wchar_t* path)
{
    PathTarget target;
    OwnedKey key;
    if (!Prepare(path, 1, &target, key.Receive()))
        return 0;
    // MoveFileExW adds to the first value; the second is looked at when it holds none.
    ValueOutcome outcome = CleanValue(key.Get(), PendingValueNames[0], RenameTakeLast, &target);
    if (outcome == ValueNotMeant)
        outcome = CleanValue(key.Get(), PendingValueNames[1], RenameTakeLast, &target);
    return outcome != ValueFailed;
}
