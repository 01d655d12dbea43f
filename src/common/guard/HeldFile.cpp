// src/common/guard/HeldFile.cpp: a file in a folder the user controls (a shortcut on the
// desktop or in the Start menu). The folder is opened once and held; the user's own
// rights there are asked of that handle's descriptor, and the file is opened and made
// relative to the same handle, so that the folder checked is the folder used. A new
// content is written from a memory stream through the file's handle.
#include "common/guard/HeldFile.h"

#include "common/LateBound.h"
#include "common/LongPath.h"
#include "common/Owned.h"
#include "common/Strings.h"
#include "common/guard/PinnedFolder.h"
#include "common/guard/UserAccess.h"

#include <utility>
#include <wchar.h>

// A shortcut is small; anything larger is no shortcut of ours.
#define HELD_FILE_MAX_BYTES (64 * 1024)

namespace
{

// Asked of every open: a pipe or another server reached after all (through a link of
// the user's) may only learn who connected, never act as this elevated program.
SECURITY_QUALITY_OF_SERVICE IdentificationOnly()
{
    SECURITY_QUALITY_OF_SERVICE quality;
    quality.Length = sizeof(quality);
    quality.ImpersonationLevel = SecurityIdentification;
    quality.ContextTrackingMode = SECURITY_STATIC_TRACKING;
    quality.EffectiveOnly = TRUE;
    return quality;
}

// `name` (no backslash) in the folder behind `folder`, and nothing else; `owner`, when
// given, owns a file this call makes.
NtStatus OpenInFolder(HANDLE folder, const wchar_t* name, ACCESS_MASK access, ULONG share,
                      ULONG disposition, PSID owner, HANDLE* out)
{
    *out = INVALID_HANDLE_VALUE;
    if (wcslen(name) >= PATH_CHARS)
        return StatusUnsuccessful;
    SECURITY_QUALITY_OF_SERVICE quality = IdentificationOnly();
    NtOpenRequest request = {folder, name,    access, share, disposition, FileNonDirectoryFile,
                             NULL,   &quality};
    // Only the owner is given: the access list is inherited from the folder as for a
    // file the user makes there.
    SECURITY_DESCRIPTOR ownerOnly;
    if (owner != NULL)
    {
        if (!InitializeSecurityDescriptor(&ownerOnly, SECURITY_DESCRIPTOR_REVISION) ||
            !SetSecurityDescriptorOwner(&ownerOnly, owner, FALSE))
            return StatusUnsuccessful;
        request.securityDescriptor = &ownerOnly;
    }
    return OpenNtFile(&request, out);
}

// What a held file is opened with: shared for reading only, so that while it is held
// nobody writes, renames or deletes it.
const ACCESS_MASK HeldAccess = DELETE | GENERIC_READ;
const ULONG HeldSharing = FILE_SHARE_READ;
// What an existing entry is first looked at with: nothing that reads, writes or
// deletes it, and no sharing refused, so that looking changes nothing for anyone.
const ACCESS_MASK LookAccess = READ_CONTROL | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
const ULONG LookSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HeldFileState PlainFileState(HANDLE file)
{
    NtAttributeTag tag;
    BY_HANDLE_FILE_INFORMATION information;
    // A file on a disk: no pipe, console or other device, whatever name led there.
    if (GetFileType(file) != FILE_TYPE_DISK)
        return HeldFileNotOnDisk;
    if (!QueryAttributeTag(file, &tag) || !GetFileInformationByHandle(file, &information))
        return HeldFileFailed;
    if (tag.attributes & FILE_ATTRIBUTE_DIRECTORY)
        return HeldFileFolder;
    if (IsNameSurrogate(tag))
        return HeldFileLink;
    // A second name would let this write or delete reach a file of someone else's.
    if (information.nNumberOfLinks != 1)
        return HeldFileSecondName;
    if (information.nFileSizeHigh != 0 || information.nFileSizeLow > HELD_FILE_MAX_BYTES)
        return HeldFileTooLarge;
    return HeldFileOpened;
}

// Whether the file lies in the held folder itself, by the final paths of both handles
// (Vista on): a link to a file elsewhere that the system does not show as a reparse
// point (as Wine shows a symbolic link) leads out of it. Where the system cannot tell,
// the reparse tag has decided.
int LiesInFolder(HANDLE folder, HANDLE file, const wchar_t* name)
{
    wchar_t expected[PATH_CHARS];
    wchar_t found[PATH_CHARS];
    switch (ReadFinalPaths(folder, file, name, expected, found))
    {
    case FinalPathsUnknown:
    case FinalPathsUnread:
        return 1;
    case FinalPathsTooLong:
        return 0;
    case FinalPathsRead:
        break;
    }
    return SamePath(expected, found);
}

// The folder part and the name of `path`, in full form ("." segments, doubled
// backslashes and relative parts resolved as the system does).
int SplitFullPath(const wchar_t* path, wchar_t* folder, wchar_t* name)
{
    wchar_t full[PATH_CHARS];
    wchar_t* filePart = NULL;
    DWORD length = GetFullPathNameW(path, PATH_CHARS, full, &filePart);
    if (length == 0 || length >= PATH_CHARS || filePart == NULL || *filePart == L'\0')
        return 0;
    return CopyBounded(name, PATH_CHARS, filePart) && ParentFolder(full, folder);
}

// A path that names a place on a disk: "X:\..." or "\\server\share\...", also behind
// "\\?\", and no share of pipes or mailslots. A device ("\\.\pipe\", "\\.\CON", what
// the system makes of "C:\CON") or an object path ("\\?\GLOBALROOT\...") is refused
// before anything is opened, as opening a pipe's name already connects to its server.
int NamesADisk(const wchar_t* path)
{
    const wchar_t* server = NULL;
    if (path[0] == L'\\' && path[1] == L'\\' && path[2] == L'?' && path[3] == L'\\')
    {
        path += 4;
        if (_wcsnicmp(path, L"UNC\\", 4) == 0)
            server = path + 4; // "\\?\UNC\server\share" as "\\server\share"
    }
    else if (path[0] == L'\\' && path[1] == L'\\')
    {
        server = path + 2;
    }
    if (server == NULL)
        return ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
               path[1] == L':' && path[2] == L'\\';
    const wchar_t* share = wcschr(server, L'\\');
    if (share == NULL || share == server || server[0] == L'.' || server[0] == L'?')
        return 0;
    ++share;
    size_t shareLength = wcscspn(share, L"\\");
    return shareLength != 0 && !(shareLength == 4 && _wcsnicmp(share, L"pipe", 4) == 0) &&
           !(shareLength == 8 && _wcsnicmp(share, L"mailslot", 8) == 0);
}

// The folder, following links: where the user's own link leads is the user's choice.
// Kept only when it lies on a disk.
HANDLE OpenFolder(const wchar_t* path, DWORD* error)
{
    // The form the system opens (a device's name anywhere in it becomes the device).
    wchar_t full[PATH_CHARS];
    DWORD length = GetFullPathNameW(path, PATH_CHARS, full, NULL);
    *error = ERROR_BAD_PATHNAME;
    if (length == 0 || length >= PATH_CHARS || !NamesADisk(full))
        return INVALID_HANDLE_VALUE;
    OwnedHandle folder(CreateFileW(
        full, FILE_LIST_DIRECTORY | FILE_TRAVERSE | READ_CONTROL | SYNCHRONIZE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, NULL));
    *error = GetLastError();
    if (folder.IsHeld() && GetFileType(folder.Get()) != FILE_TYPE_DISK)
    {
        *error = ERROR_BAD_PATHNAME;
        return INVALID_HANDLE_VALUE;
    }
    return folder.IsHeld() ? folder.Release() : INVALID_HANDLE_VALUE;
}

HeldFileState StateOfStatus(NtStatus status)
{
    if (status == StatusObjectNameNotFound || status == StatusObjectPathNotFound)
        return HeldFileMissing;
    if (status == StatusFileIsADirectory)
        return HeldFileFolder;
    return HeldFileFailed;
}

// Both handles on the same file: the one looked at is the one held.
int SameFile(HANDLE a, HANDLE b)
{
    BY_HANDLE_FILE_INFORMATION first;
    BY_HANDLE_FILE_INFORMATION second;
    return GetFileInformationByHandle(a, &first) && GetFileInformationByHandle(b, &second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

// An existing entry: looked at first (a plain file on the disk, in the held folder,
// one the user may write when writing), and only then opened to be used, as the very
// file looked at.
HeldFileState OpenExisting(HeldFile* held, HANDLE look, const wchar_t* name, int toWrite,
                           HANDLE userToken)
{
    HeldFileState state = PlainFileState(look);
    if (state == HeldFileOpened && !LiesInFolder(held->folder.Get(), look, name))
        state = HeldFileElsewhere;
    if (state == HeldFileOpened && toWrite && !UserMayAccess(userToken, look, FILE_WRITE_DATA))
        state = HeldFileDenied;
    if (state != HeldFileOpened)
        return state;
    ACCESS_MASK access = HeldAccess | (toWrite ? GENERIC_WRITE : 0);
    NtStatus status = OpenInFolder(held->folder.Get(), name, access, HeldSharing,
                                   FileOpenDisposition, NULL, held->file.Receive());
    if (status < 0)
        return HeldFileFailed;
    if (!SameFile(look, held->file.Get()))
        return HeldFileReplaced;
    return PlainFileState(held->file.Get());
}

// The user's own SID from the user's token, into `buffer`.
PSID UserSidOf(HANDLE userToken, TOKEN_USER* buffer, DWORD size)
{
    DWORD needed = 0;
    if (!GetTokenInformation(userToken, TokenUser, buffer, size, &needed) ||
        !IsValidSid(buffer->User.Sid))
        return NULL;
    return buffer->User.Sid;
}

// A new file, made only where no entry is (so that a link which leads nowhere yet is
// not followed to make its target) and only where the user could have added it. It is
// the user's, as if the user had made it: owned by the user, so that rights the folder
// gives to a file's creator (CREATOR OWNER) go to the user and not to Administrators.
// One the user could not delete again is not kept: nothing could ever remove it on the
// user's behalf.
HeldFileState CreateNew(HeldFile* held, const wchar_t* name, HANDLE userToken)
{
    if (!UserMayAccess(userToken, held->folder.Get(), FILE_ADD_FILE))
        return HeldFileDenied;
    union
    {
        TOKEN_USER user;
        BYTE bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    } user;
    PSID owner = NULL;
    if (userToken != NULL && (owner = UserSidOf(userToken, &user.user, sizeof(user))) == NULL)
        return HeldFileDenied;
    NtStatus status = OpenInFolder(held->folder.Get(), name, HeldAccess | GENERIC_WRITE,
                                   HeldSharing, FileCreateDisposition, owner, held->file.Receive());
    if (status == StatusObjectNameCollision)
        return HeldFileNameTaken;
    if (status < 0)
        return StateOfStatus(status);
    held->created = 1;
    HeldFileState state = PlainFileState(held->file.Get());
    if (state == HeldFileOpened && !UserMayDelete(userToken, held->folder.Get(), held->file.Get()))
        state = HeldFileDenied;
    return state;
}

// The file of `name` in the held folder, made where no entry is when writing.
HeldFileState OpenEntry(HeldFile* held, const wchar_t* name, int toWrite, HANDLE userToken)
{
    OwnedHandle look;
    NtStatus status = OpenInFolder(held->folder.Get(), name, LookAccess, LookSharing,
                                   FileOpenDisposition, NULL, look.Receive());
    if (status >= 0)
        return OpenExisting(held, look.Get(), name, toWrite, userToken);
    if (!toWrite || StateOfStatus(status) != HeldFileMissing)
        return StateOfStatus(status);
    return CreateNew(held, name, userToken);
}

// What holding the folder of a path comes to.
enum FolderHold
{
    FolderHeld,    // with the user's token
    FolderMissing, // no such folder
    FolderFailed,  // it could not be opened, or is no place on a disk
    FolderNoToken  // the user's token could not be had
};

// The folder of `path` held, and the user's token beside it; `name` its file's name.
FolderHold HoldFolderOf(const wchar_t* path, HeldFile* held, wchar_t* name)
{
    wchar_t folderPath[PATH_CHARS];
    if (!SplitFullPath(path, folderPath, name))
        return FolderFailed;
    DWORD error = 0;
    held->folder.Reset(OpenFolder(folderPath, &error));
    if (!held->folder.IsHeld())
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FolderMissing
                                                                              : FolderFailed;
    return AcquireUserToken(held->userToken.Receive()) ? FolderHeld : FolderNoToken;
}

HeldFileState StateOfFolderHold(FolderHold hold)
{
    switch (hold)
    {
    case FolderMissing:
        return HeldFileMissing;
    case FolderNoToken:
        return HeldFileDenied;
    default:
        return HeldFileFailed;
    }
}

} // namespace

HeldFile::HeldFile() : created(0) {}

HeldFileState OpenHeldFile(const wchar_t* path, int toWrite, HeldFile* held)
{
    CloseHeldFile(held);
    wchar_t name[PATH_CHARS];
    FolderHold hold = HoldFolderOf(path, held, name);
    HeldFileState state = hold == FolderHeld ? OpenEntry(held, name, toWrite, held->userToken.Get())
                                             : StateOfFolderHold(hold);
    if (state != HeldFileOpened)
    {
        // What this call made goes again; what was there stays untouched.
        if (held->created)
            DeleteThroughHandle(held->file.Get());
        CloseHeldFile(held);
    }
    return state;
}

int DeleteHeldFile(HeldFile* held)
{
    return UserMayDelete(held->userToken.Get(), held->folder.Get(), held->file.Get()) &&
           DeleteThroughHandle(held->file.Get());
}

void CloseHeldFile(HeldFile* held)
{
    held->file.Reset(NULL);
    held->folder.Reset(NULL);
    held->userToken.Reset(NULL);
    held->created = 0;
}

void MoveHeldFile(HeldFile* to, HeldFile* from)
{
    to->file = std::move(from->file);
    to->folder = std::move(from->folder);
    to->userToken = std::move(from->userToken);
    to->created = from->created;
    from->created = 0;
}

int WriteHeldFile(HANDLE file, IStream* stream)
{
    STATSTG status;
    HGLOBAL memory = NULL;
    if (stream->Stat(&status, STATFLAG_NONAME) != S_OK ||
        status.cbSize.QuadPart > HELD_FILE_MAX_BYTES ||
        GetHGlobalFromStream(stream, &memory) != S_OK)
        return 0;
    DWORD size = (DWORD)status.cbSize.QuadPart;
    const void* bytes = GlobalLock(memory);
    if (bytes == NULL)
        return 0;
    DWORD written = 0;
    int result = SetFilePointer(file, 0, NULL, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
                 WriteFile(file, bytes, size, &written, NULL) && written == size &&
                 SetEndOfFile(file);
    GlobalUnlock(memory);
    return result;
}
