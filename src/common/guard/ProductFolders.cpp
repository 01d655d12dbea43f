// src/common/guard/ProductFolders.cpp: the product's folders under Program Files. Both
// programs run elevated and write or delete there; a folder that is a link, or that
// someone else may change, would take those writes and deletes to another program's
// files or hand over what the next elevated run starts. So each folder is opened
// without following a reparse point, relative to its parent's handle, checked, and
// held; every file is removed, made and deleted relative to that handle.
#include "common/guard/ProductFolders.h"

#include "common/Constants.h"
#include "common/LateBound.h"
#include "common/Owned.h"
#include "common/Strings.h"
#include "common/guard/PinnedFolder.h"
#include "common/guard/Protection.h"

#include <aclapi.h>
#include <sddl.h>
#include <wchar.h>

namespace
{

const int FileBasicInformationClass = 4;

// What lets a holder change a folder or what is in it.
const ACCESS_MASK ChangingRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                                   FILE_DELETE_CHILD | FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC |
                                   WRITE_OWNER;

// Administrators, SYSTEM, TrustedInstaller; and OWNER RIGHTS, which stands for the
// owner, who is one of them.
const wchar_t* const TrustedSids[] = {
    L"S-1-5-32-544", L"S-1-5-18", L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",
    NULL};
const wchar_t OwnerRightsSid[] = L"S-1-3-4";

int SidIs(PSID sid, const wchar_t* text)
{
    PSID known = NULL;
    if (sid == NULL || !ConvertStringSidToSidW(text, &known))
        return 0;
    OwnedLocal held(known);
    return EqualSid(sid, known) != 0;
}

int SidIsTrusted(PSID sid)
{
    for (int i = 0; TrustedSids[i] != NULL; ++i)
        if (SidIs(sid, TrustedSids[i]))
            return 1;
    return 0;
}

// `name` (no backslash) in the folder behind `root`, never through a reparse point.
NtStatus OpenRelative(HANDLE root, const wchar_t* name, ACCESS_MASK access, ULONG share,
                      ULONG disposition, ULONG options, SECURITY_ATTRIBUTES* protection,
                      HANDLE* out)
{
    *out = INVALID_HANDLE_VALUE;
    if (wcslen(name) >= PATH_CHARS || wcschr(name, L'\\') != NULL)
        return StatusUnsuccessful;
    NtOpenRequest request = {root,
                             name,
                             access | SYNCHRONIZE,
                             share,
                             disposition,
                             options,
                             protection != NULL ? protection->lpSecurityDescriptor : NULL,
                             NULL};
    return OpenNtFile(&request, out);
}

// Whether the entry lies where its name says, by the final paths of both handles
// (Vista on): a link the system does not show as a reparse point (as Wine shows a Unix
// symbolic link) leads elsewhere. Where the system cannot tell, the tag has decided.
int LiesInParent(HANDLE parent, HANDLE folder, const wchar_t* name)
{
    wchar_t expected[PATH_CHARS];
    wchar_t found[PATH_CHARS];
    FinalPaths paths = ReadFinalPaths(parent, folder, name, expected, found);
    if (paths == FinalPathsUnknown)
        return 1;
    return paths == FinalPathsRead && _wcsicmp(expected, found) == 0;
}

int DescriptorOfHandleKeepsOthersOut(HANDLE handle)
{
    PSECURITY_DESCRIPTOR descriptor = NULL;
    if (GetSecurityInfo(handle, SE_FILE_OBJECT,
                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, NULL, NULL, NULL,
                        NULL, &descriptor) != ERROR_SUCCESS)
        return 0;
    OwnedLocal held(descriptor);
    return DescriptorKeepsOthersOut(descriptor);
}

int Identify(HANDLE handle, OwnFolder* folder)
{
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle, &information))
        return 0;
    folder->identified = 1;
    folder->volume = information.dwVolumeSerialNumber;
    folder->indexHigh = information.nFileIndexHigh;
    folder->indexLow = information.nFileIndexLow;
    return 1;
}

// What a held folder handle asks: listing, reading its descriptor, opening below it. No
// delete access, so that a process whose current folder it is does not keep it from
// being held; shared for reading and writing only, so that nobody renames or deletes it.
const ACCESS_MASK HeldFolderAccess =
    FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL;

OwnFolderState CheckStandingFolder(HANDLE parent, HANDLE folder, const wchar_t* name)
{
    NtAttributeTag tag;
    if (!QueryAttributeTag(folder, &tag) || !(tag.attributes & FILE_ATTRIBUTE_DIRECTORY))
        return OwnFolderFailed;
    if (IsNameSurrogate(tag) || !LiesInParent(parent, folder, name))
        return OwnFolderRefused;
    if (SystemKeepsOwners() && !DescriptorOfHandleKeepsOthersOut(folder))
        return OwnFolderRefused;
    return OwnFolderHeld;
}

// FILE_BASIC_INFORMATION: zero times are left as they are.
struct BasicInformation
{
    LARGE_INTEGER creation, lastAccess, lastWrite, change;
    ULONG attributes;
    ULONG padding;
};

// Clears a read-only attribute through the handle, where the file has one name only.
int ClearReadOnly(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file, &information))
        return 0;
    if (!(information.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
        return 1;
    if (information.nNumberOfLinks != 1)
        return 0;
    NtSetInformationFileProc setInformation = LateNtSetInformationFile();
    if (setInformation == NULL)
        return 0;
    BasicInformation basic;
    ZeroMemory(&basic, sizeof(basic));
    basic.attributes = information.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY;
    if (basic.attributes == 0)
        basic.attributes = FILE_ATTRIBUTE_NORMAL;
    NtIoStatus io;
    ZeroMemory(&io, sizeof(io));
    return setInformation(file, &io, &basic, sizeof(basic), FileBasicInformationClass) >= 0;
}

} // namespace

int DescriptorKeepsOthersOut(PSECURITY_DESCRIPTOR descriptor)
{
    PSID owner = NULL;
    BOOL defaulted = FALSE;
    BOOL present = FALSE;
    PACL acl = NULL;
    if (descriptor == NULL || !GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) ||
        !SidIsTrusted(owner) ||
        !GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted) || !present ||
        acl == NULL)
        return 0;
    GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                               FILE_ALL_ACCESS};
    for (DWORD i = 0; i < acl->AceCount; ++i)
    {
        ACE_HEADER* header = NULL;
        if (!GetAce(acl, i, (void**)&header))
            return 0;
        // Inherited by what is made in it later, not the folder's own: what the programs
        // make there carries a protected descriptor of its own.
        if (header->AceFlags & INHERIT_ONLY_ACE)
            continue;
        switch (header->AceType)
        {
        case ACCESS_DENIED_ACE_TYPE:
        case ACCESS_DENIED_OBJECT_ACE_TYPE:
        case ACCESS_DENIED_CALLBACK_ACE_TYPE:
        case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE:
            continue; // a denial lets nobody in
        case ACCESS_ALLOWED_ACE_TYPE:
        case ACCESS_ALLOWED_CALLBACK_ACE_TYPE:
        {
            ACCESS_ALLOWED_ACE* allowed = (ACCESS_ALLOWED_ACE*)header;
            ACCESS_MASK mask = allowed->Mask;
            MapGenericMask(&mask, &mapping);
            PSID sid = (PSID)&allowed->SidStart;
            if ((mask & ChangingRights) && !SidIsTrusted(sid) && !SidIs(sid, OwnerRightsSid))
                return 0;
            continue;
        }
        default:
            return 0; // an allowing kind this check cannot read
        }
    }
    return 1;
}

int SystemKeepsOwners()
{
    wchar_t windows[PATH_CHARS];
    UINT length = GetSystemWindowsDirectoryW(windows, PATH_CHARS);
    if (length == 0 || length >= PATH_CHARS)
        return 1;
    OwnedHandle folder(CreateFileW(windows, READ_CONTROL,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL));
    PSID owner = NULL;
    PSECURITY_DESCRIPTOR descriptor = NULL;
    // Where it cannot be read, the checks apply: they refuse rather than pass.
    if (!folder.IsHeld() ||
        GetSecurityInfo(folder.Get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, NULL,
                        NULL, NULL, &descriptor) != ERROR_SUCCESS)
        return 1;
    OwnedLocal held(descriptor);
    return SidIsTrusted(owner);
}

OwnFolderState OpenOwnFolder(HANDLE parent, const wchar_t* name, int create,
                             SECURITY_ATTRIBUTES* protection, OwnFolder* folder)
{
    CloseOwnFolder(folder);
    folder->created = 0;
    folder->identified = 0;
    HANDLE handle = INVALID_HANDLE_VALUE;
    const ULONG share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    NtStatus status = OpenRelative(parent, name, HeldFolderAccess, share, FileOpenDisposition,
                                   FileDirectoryFile, NULL, &handle);
    int created = 0;
    if (status == StatusObjectNameNotFound && create)
    {
        // Made and opened in one call: what it holds is what it made. A name taken in
        // between fails rather than being taken over.
        status = OpenRelative(parent, name, HeldFolderAccess, share, FileCreateDisposition,
                              FileDirectoryFile, protection, &handle);
        created = status >= 0;
    }
    if (status == StatusObjectNameNotFound || status == StatusObjectPathNotFound)
        return OwnFolderMissing;
    if (status < 0)
        return OwnFolderFailed; // not a folder, among others
    OwnedHandle held(handle);
    OwnFolderState state = created ? OwnFolderHeld : CheckStandingFolder(parent, handle, name);
    if (state == OwnFolderHeld && !Identify(handle, folder))
        state = OwnFolderFailed;
    if (state != OwnFolderHeld)
    {
        // What this call made goes again.
        if (created)
        {
            held.Reset(NULL);
            OwnFolder made = {INVALID_HANDLE_VALUE, 1, 0, 0, 0, 0};
            RemoveOwnFolder(parent, name, &made);
        }
        return state;
    }
    folder->handle = held.Release();
    folder->created = created;
    return OwnFolderHeld;
}

void CloseOwnFolder(OwnFolder* folder)
{
    OwnedHandle held(folder->handle);
    folder->handle = INVALID_HANDLE_VALUE;
}

int RemoveOwnFolder(HANDLE parent, const wchar_t* name, OwnFolder* folder)
{
    // The held handle shares no delete access, not even with this process's own open.
    CloseOwnFolder(folder);
    HANDLE handle = INVALID_HANDLE_VALUE;
    NtStatus status = OpenRelative(parent, name, DELETE | FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   FileOpenDisposition, FileDirectoryFile, NULL, &handle);
    if (status < 0)
        return 0;
    OwnedHandle again(handle);
    NtAttributeTag tag;
    OwnFolder found = {INVALID_HANDLE_VALUE, 0, 0, 0, 0, 0};
    if (!QueryAttributeTag(handle, &tag) || IsNameSurrogate(tag) || !Identify(handle, &found))
        return 0;
    // Only the folder that was held, where it was held.
    if (folder->identified &&
        (found.volume != folder->volume || found.indexHigh != folder->indexHigh ||
         found.indexLow != folder->indexLow))
        return 0;
    return DeleteThroughHandle(handle);
}

ProductFolders::ProductFolders() : programFiles(INVALID_HANDLE_VALUE)
{
    OwnFolder none = {INVALID_HANDLE_VALUE, 0, 0, 0, 0, 0};
    maker = none;
    install = none;
}

ProductFolders::~ProductFolders()
{
    CloseProductFolders(this);
}

OwnFolderState OpenProductFolders(const wchar_t* programFiles, int create, ProductFolders* folders)
{
    CloseProductFolders(folders);
    // The system's Program Files, opened by path and followed where it leads: only an
    // administrator decides where it is.
    folders->programFiles =
        CreateFileW(programFiles, FILE_LIST_DIRECTORY | FILE_TRAVERSE | READ_CONTROL,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (folders->programFiles == INVALID_HANDLE_VALUE)
        return OwnFolderFailed;
    HeldProtection protection;
    if (create && !protection.Acquire(1, 1))
        return OwnFolderFailed;
    OwnFolderState state =
        OpenOwnFolder(folders->programFiles, MakerName, create, protection.Use(), &folders->maker);
    if (state == OwnFolderHeld)
        state = OpenOwnFolder(folders->maker.handle, ProductFolderName, create, protection.Use(),
                              &folders->install);
    return state;
}

void CloseProductFolders(ProductFolders* folders)
{
    CloseOwnFolder(&folders->install);
    CloseOwnFolder(&folders->maker);
    OwnedHandle held(folders->programFiles);
    folders->programFiles = INVALID_HANDLE_VALUE;
}

EntryState RemoveEntry(HANDLE folder, const wchar_t* name)
{
    HANDLE handle = INVALID_HANDLE_VALUE;
    const ULONG share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    NtStatus status =
        OpenRelative(folder, name, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, share,
                     FileOpenDisposition, FileNonDirectoryFile, NULL, &handle);
    // Wine refuses write-attribute access to a read-only file, and lets the attributes
    // be set through a handle without it.
    if (status == StatusAccessDenied)
        status = OpenRelative(folder, name, DELETE | FILE_READ_ATTRIBUTES, share,
                              FileOpenDisposition, FileNonDirectoryFile, NULL, &handle);
    if (status == StatusObjectNameNotFound || status == StatusObjectPathNotFound ||
        status == StatusDeletePending)
        return status == StatusDeletePending ? EntryInUse : EntryMissing;
    if (status == StatusFileIsADirectory)
        return EntryFolder;
    if (status == StatusSharingViolation)
        return EntryInUse;
    if (status < 0)
        return EntryFailed;
    OwnedHandle entry(handle);
    NtAttributeTag tag;
    if (!QueryAttributeTag(handle, &tag))
        return EntryFailed;
    if (tag.attributes & FILE_ATTRIBUTE_DIRECTORY)
        return EntryFolder;
    // A link the system does not show as one (Wine's view of a Unix symbolic link) was
    // followed: deleting through it would delete what it leads to.
    if (!IsNameSurrogate(tag) && !LiesInParent(folder, handle, name))
        return EntryFailed;
    // A link itself has no read-only attribute of another file's to clear.
    if (!IsNameSurrogate(tag) && !ClearReadOnly(handle))
        return EntryFailed;
    if (DeleteThroughHandle(handle))
        return EntryRemoved;
    // A running image cannot be deleted; nothing else here tells why.
    return EntryInUse;
}

int EntryStands(HANDLE folder, const wchar_t* name)
{
    OwnedHandle entry;
    NtStatus status = OpenRelative(folder, name, FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   FileOpenDisposition, 0, NULL, entry.Receive());
    return !(status == StatusObjectNameNotFound || status == StatusObjectPathNotFound);
}

HANDLE CreateEntryNew(HANDLE folder, const wchar_t* name, SECURITY_ATTRIBUTES* protection)
{
    HANDLE handle = INVALID_HANDLE_VALUE;
    NtStatus status =
        OpenRelative(folder, name, GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                     FileCreateDisposition, FileNonDirectoryFile, protection, &handle);
    return status >= 0 ? handle : INVALID_HANDLE_VALUE;
}

int VisitEntries(const wchar_t* path, EntryVisit visit, void* context)
{
    return VisitMatches(path, L"*", visit, context);
}

int VisitMatches(const wchar_t* path, const wchar_t* match, EntryVisit visit, void* context)
{
    wchar_t pattern[PATH_CHARS];
    if (!JoinPath(pattern, PATH_CHARS, path, match))
        return 0;
    WIN32_FIND_DATAW entry;
    OwnedFind find(FindFirstFileW(pattern, &entry));
    if (!find.IsHeld())
        return 0;
    int goOn = 1;
    do
    {
        if (wcscmp(entry.cFileName, L".") != 0 && wcscmp(entry.cFileName, L"..") != 0)
            goOn = visit(&entry, context);
    } while (goOn && FindNextFileW(find.Get(), &entry));
    return goOn;
}
