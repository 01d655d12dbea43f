// src/common/guard/Leftovers.cpp: a run that is ended by force leaves its work folder,
// which nobody but an administrator may delete. The next run removes it, but only what
// is certainly of its own kind: the folder and each file in it are opened once, checked
// through their handles and deleted through them, and a folder a running program still
// holds (its pin shares no delete access) cannot even be opened for that.
#include "common/guard/Leftovers.h"

#include "common/Owned.h"
#include "common/Product.h"
#include "common/Strings.h"
#include "common/guard/PinnedFolder.h"
#include "common/guard/ProductFolders.h"
#include "common/guard/Protection.h"

#include <aclapi.h>
#include <wchar.h>

int IsPinnedFolderName(const wchar_t* name, const wchar_t* prefix)
{
    size_t prefixLength = wcslen(prefix);
    if (_wcsnicmp(name, prefix, prefixLength) != 0)
        return 0;
    const wchar_t* digits = name + prefixLength;
    for (int i = 0; i < 32; ++i)
        if (!iswxdigit(digits[i]))
            return 0;
    return _wcsicmp(digits + 32, L".tmp") == 0;
}

// Rights that change a folder or what is in it.
static const ACCESS_MASK ChangingRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                                          FILE_DELETE_CHILD | FILE_WRITE_ATTRIBUTES | DELETE |
                                          WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// Whether `sid` holds a changing right by an allowing entry of `dacl`.
static int MayChange(PACL dacl, PSID sid)
{
    for (DWORD i = 0; i < dacl->AceCount; ++i)
    {
        ACE_HEADER* header = NULL;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&header)) ||
            header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        ACCESS_ALLOWED_ACE* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        if ((ace->Mask & ChangingRights) && EqualSid(sid, reinterpret_cast<PSID>(&ace->SidStart)))
            return 1;
    }
    return 0;
}

struct DescriptorParts
{
    SECURITY_DESCRIPTOR_CONTROL control;
    PSID owner;
    PACL dacl;
};

static int PartsOf(PSECURITY_DESCRIPTOR descriptor, DescriptorParts* parts)
{
    DWORD revision = 0;
    BOOL ownerDefaulted = FALSE;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    parts->control = 0;
    parts->owner = NULL;
    parts->dacl = NULL;
    return descriptor != NULL &&
           GetSecurityDescriptorControl(descriptor, &parts->control, &revision) &&
           GetSecurityDescriptorOwner(descriptor, &parts->owner, &ownerDefaulted) &&
           parts->owner != NULL &&
           GetSecurityDescriptorDacl(descriptor, &present, &parts->dacl, &defaulted) && present &&
           parts->dacl != NULL;
}

int IsOwnKindOfDescriptor(PSECURITY_DESCRIPTOR candidate, PSECURITY_DESCRIPTOR reference)
{
    DescriptorParts ours;
    DescriptorParts theirs;
    if (!PartsOf(reference, &ours) || !PartsOf(candidate, &theirs) ||
        !EqualSid(theirs.owner, ours.owner))
        return 0;
    if ((ours.control & SE_DACL_PROTECTED) && !(theirs.control & SE_DACL_PROTECTED))
        return 0;
    for (DWORD i = 0; i < theirs.dacl->AceCount; ++i)
    {
        ACE_HEADER* header = NULL;
        if (!GetAce(theirs.dacl, i, reinterpret_cast<void**>(&header)) ||
            header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            return 0; // nothing the programs write
        ACCESS_ALLOWED_ACE* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        if ((ace->Mask & ChangingRights) &&
            !MayChange(ours.dacl, reinterpret_cast<PSID>(&ace->SidStart)))
            return 0;
    }
    return 1;
}

static int ReadDescriptor(HANDLE object, OwnedLocal* descriptor)
{
    PSECURITY_DESCRIPTOR read = NULL;
    if (GetSecurityInfo(object, SE_FILE_OBJECT,
                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, NULL, NULL, NULL,
                        NULL, &read) != ERROR_SUCCESS)
        return 0;
    descriptor->Reset(read);
    return 1;
}

static int HasOwnKindOfDescriptor(HANDLE object, PSECURITY_DESCRIPTOR reference)
{
    OwnedLocal descriptor;
    return ReadDescriptor(object, &descriptor) &&
           IsOwnKindOfDescriptor(descriptor.Get(), reference);
}

// A plain file or folder, no reparse point; a file with a single name.
static int IsPlain(HANDLE object, int folder)
{
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(object, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return 0;
    int isFolder = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return folder ? isFolder : (!isFolder && information.nNumberOfLinks == 1);
}

// Opens an entry for deleting it, without following a reparse point; no delete sharing,
// so that nobody can rename it between the checks and the delete.
static HANDLE OpenForDelete(const wchar_t* path)
{
    return CreateFileW(path, DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
}

// A work folder holds the payload files and at most the decoder's temporary file.
#define LEFTOVER_ENTRIES (PAYLOAD_FILE_COUNT + 1)
struct FolderEntries
{
    int count;
    wchar_t names[LEFTOVER_ENTRIES][PATH_CHARS];
};

// The folder's entries, listed before it is opened for deletion (a listing would share
// what that handle does not); 0 when it holds a subfolder or more than a run makes.
static int ListEntry(const WIN32_FIND_DATAW* entry, void* context)
{
    FolderEntries* entries = (FolderEntries*)context;
    int listed = !(entry->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                 entries->count < LEFTOVER_ENTRIES &&
                 CopyBounded(entries->names[entries->count], PATH_CHARS, entry->cFileName);
    ++entries->count;
    return listed;
}

static int ListEntries(const wchar_t* folder, FolderEntries* entries)
{
    entries->count = 0;
    return VisitEntries(folder, ListEntry, entries);
}

// Deletes the listed files; 0 when any is not a plain file of the kind or cannot go (a
// running image, a file held open). What came in after the listing keeps the folder.
static int DeleteEntries(const wchar_t* folder, const FolderEntries* entries,
                         PSECURITY_DESCRIPTOR reference)
{
    for (int i = 0; i < entries->count; ++i)
    {
        wchar_t path[PATH_CHARS];
        if (!JoinPath(path, PATH_CHARS, folder, entries->names[i]))
            return 0;
        OwnedHandle file(OpenForDelete(path));
        if (!file.IsHeld() || !IsPlain(file.Get(), 0) ||
            !HasOwnKindOfDescriptor(file.Get(), reference) || !DeleteThroughHandle(file.Get()))
            return 0;
    }
    return 1;
}

static int SweepFolder(const wchar_t* path, PSECURITY_DESCRIPTOR reference)
{
    FolderEntries entries;
    if (!ListEntries(path, &entries))
        return 0;
    OwnedHandle folder(OpenForDelete(path));
    // Not opened: held by a running program (its pin shares no delete access), or not
    // this process's to delete.
    if (!folder.IsHeld() || !IsPlain(folder.Get(), 1) ||
        !HasOwnKindOfDescriptor(folder.Get(), reference) ||
        !DeleteEntries(path, &entries, reference))
        return 0;
    // A folder that is not empty by now is not deleted.
    return DeleteThroughHandle(folder.Get());
}

// The descriptor this system keeps for a folder made with the protection, read from a
// fresh one (gone again at once) as it stands once its making handle is closed: what a
// killed run's folder carries as well. In that place nobody else may rename or delete
// it, so it is the same folder when it is opened again.
static int ReadReference(OwnedLocal* reference)
{
    PinnedFolder probe;
    if (!CreatePinnedFolder(L"cvp", &probe))
        return 0;
    ReleasePinnedFolder(&probe);
    OwnedHandle reopened(CreateFileW(
        probe.path, READ_CONTROL | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL));
    int read = reopened.IsHeld() && IsPlain(reopened.Get(), 1) &&
               ReadDescriptor(reopened.Get(), reference);
    reopened.Reset(NULL);
    RemoveDirectoryW(probe.path);
    return read;
}

// A sweep of the program's temporary place: what it compares with, and how many
// folders went.
struct Sweep
{
    const wchar_t* base;
    OwnedLocal reference;
    int haveReference;
    int swept;
};

static int SweepCandidate(const WIN32_FIND_DATAW* entry, void* context)
{
    Sweep* sweep = (Sweep*)context;
    if (!IsPinnedFolderName(entry->cFileName, L"cvn") &&
        !IsPinnedFolderName(entry->cFileName, L"cvu"))
        return 1;
    // Made only once there is a candidate at all.
    if (!sweep->haveReference && !(sweep->haveReference = ReadReference(&sweep->reference)))
        return 0;
    wchar_t path[PATH_CHARS];
    if (JoinPath(path, PATH_CHARS, sweep->base, entry->cFileName) &&
        SweepFolder(path, sweep->reference.Get()))
        ++sweep->swept;
    return 1;
}

int SweepLeftoverFolders()
{
    wchar_t base[PATH_CHARS];
    if (!ProcessRunsElevated() || !GetProgramTempFolder(base))
        return 0;
    Sweep sweep;
    sweep.base = base;
    sweep.haveReference = 0;
    sweep.swept = 0;
    VisitMatches(base, L"cv?*.tmp", SweepCandidate, &sweep);
    return sweep.swept;
}
