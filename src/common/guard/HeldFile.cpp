// src/common/guard/HeldFile.cpp: a file in a folder the user controls (a shortcut on the
// desktop or in the Start menu). The folder is opened once and held; the user's own
// rights there are asked of that handle's descriptor, and the file is opened and made
// relative to the same handle, so that the folder checked is the folder used. A new
// content is written from a memory stream through the file's handle.
#include "common/guard/HeldFile.h"

#include "common/LateBound.h"
#include "common/LongPath.h"
#include "common/Strings.h"
#include "common/guard/PinnedFolder.h"
#include "common/guard/UserAccess.h"

#include <wchar.h>

// A shortcut is small; anything larger is no shortcut of ours.
#define HELD_FILE_MAX_BYTES (64 * 1024)

namespace
{

// FILE_ATTRIBUTE_TAG_INFORMATION
struct NtAttributeTag
{
    ULONG attributes;
    ULONG reparseTag;
};

const int FileAttributeTagInformationClass = 35;
// A reparse point that stands for another name (a symbolic link, a junction); others,
// such as a file-sync client's placeholder, are the file itself.
const ULONG ReparseTagNameSurrogate = 0x20000000;

// `name` (no backslash) in the folder behind `folder`, and nothing else.
NtStatus OpenInFolder(HANDLE folder, const wchar_t* name, ACCESS_MASK access, ULONG disposition,
                      HANDLE* out)
{
    *out = INVALID_HANDLE_VALUE;
    NtCreateFileProc createFile = LateNtCreateFile();
    size_t length = wcslen(name);
    if (createFile == NULL || length == 0 || length >= PATH_CHARS)
        return (NtStatus)0xC0000001L;
    NtUnicodeString objectName;
    objectName.length = (USHORT)(length * sizeof(wchar_t));
    objectName.maximumLength = (USHORT)(objectName.length + sizeof(wchar_t));
    objectName.buffer = const_cast<wchar_t*>(name);
    NtObjectAttributes attributes;
    ZeroMemory(&attributes, sizeof(attributes));
    attributes.length = sizeof(attributes);
    attributes.rootDirectory = folder;
    attributes.objectName = &objectName;
    attributes.attributes = ObjCaseInsensitive;
    NtIoStatus io;
    ZeroMemory(&io, sizeof(io));
    HANDLE handle = NULL;
    // Shared for reading only: while held, nobody writes, renames or deletes it.
    NtStatus status =
        createFile(&handle, access | DELETE | GENERIC_READ, &attributes, &io, NULL,
                   FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ, disposition,
                   FileNonDirectoryFile | FileSynchronousIo | FileOpenReparsePoint, NULL, 0);
    if (status >= 0)
        *out = handle;
    return status;
}

HeldFileState PlainFileState(HANDLE file)
{
    NtQueryInformationFileProc query = LateNtQueryInformationFile();
    NtAttributeTag tag;
    NtIoStatus io;
    ZeroMemory(&io, sizeof(io));
    BY_HANDLE_FILE_INFORMATION information;
    if (query == NULL ||
        query(file, &io, &tag, sizeof(tag), FileAttributeTagInformationClass) < 0 ||
        !GetFileInformationByHandle(file, &information))
        return HeldFileFailed;
    if (tag.attributes & FILE_ATTRIBUTE_DIRECTORY)
        return HeldFileFolder;
    if ((tag.attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        (tag.reparseTag & ReparseTagNameSurrogate))
        return HeldFileRefused;
    // A second name would let this write or delete reach a file of someone else's.
    if (information.nNumberOfLinks != 1 || information.nFileSizeHigh != 0 ||
        information.nFileSizeLow > HELD_FILE_MAX_BYTES)
        return HeldFileRefused;
    return HeldFileOpened;
}

// Whether the file lies in the held folder itself, by the final paths of both handles
// (Vista on): a link to a file elsewhere that the system does not show as a reparse
// point (as Wine shows a symbolic link) leads out of it. Where the system cannot tell,
// the reparse tag has decided.
int LiesInFolder(HANDLE folder, HANDLE file, const wchar_t* name)
{
    GetFinalPathNameByHandleWProc getFinalPath = LateGetFinalPathNameByHandleW();
    if (getFinalPath == NULL)
        return 1;
    wchar_t folderPath[PATH_CHARS];
    wchar_t filePath[PATH_CHARS];
    wchar_t expected[PATH_CHARS];
    DWORD folderLength = getFinalPath(folder, folderPath, PATH_CHARS, 0);
    DWORD fileLength = getFinalPath(file, filePath, PATH_CHARS, 0);
    if (folderLength == 0 || folderLength >= PATH_CHARS || fileLength == 0 ||
        fileLength >= PATH_CHARS)
        return 1;
    // A drive's root ends in its backslash already.
    if (folderPath[folderLength - 1] == L'\\')
        folderPath[folderLength - 1] = L'\0';
    return JoinPath(expected, PATH_CHARS, folderPath, name) && SamePath(expected, filePath);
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

// The folder, following links: where the user's own link leads is the user's choice.
HANDLE OpenFolder(const wchar_t* path, DWORD* error)
{
    HANDLE folder =
        CreateFileW(path, FILE_LIST_DIRECTORY | FILE_TRAVERSE | READ_CONTROL | SYNCHRONIZE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, NULL);
    *error = GetLastError();
    return folder;
}

HeldFileState StateOfStatus(NtStatus status)
{
    if (status == StatusObjectNameNotFound || status == StatusObjectPathNotFound)
        return HeldFileMissing;
    if (status == StatusFileIsADirectory)
        return HeldFileFolder;
    return HeldFileFailed;
}

// The file of `name` in the held folder, made where no entry is when writing.
HeldFileState OpenEntry(HeldFile* held, const wchar_t* name, int toWrite, HANDLE userToken)
{
    DWORD access = toWrite ? GENERIC_WRITE : 0;
    NtStatus status = OpenInFolder(held->folder, name, access, FileOpenDisposition, &held->file);
    if (status >= 0)
    {
        HeldFileState state = PlainFileState(held->file);
        if (state == HeldFileOpened && !LiesInFolder(held->folder, held->file, name))
            state = HeldFileRefused;
        if (state == HeldFileOpened && toWrite &&
            !UserMayAccess(userToken, held->file, FILE_WRITE_DATA))
            state = HeldFileDenied;
        return state;
    }
    if (!toWrite || StateOfStatus(status) != HeldFileMissing)
        return StateOfStatus(status);
    if (!UserMayAccess(userToken, held->folder, FILE_ADD_FILE))
        return HeldFileDenied;
    // Made only where no entry is, so that a link which leads nowhere yet is not
    // followed to make its target.
    status = OpenInFolder(held->folder, name, access, FileCreateDisposition, &held->file);
    if (status == StatusObjectNameCollision)
        return HeldFileRefused;
    if (status < 0)
        return StateOfStatus(status);
    held->created = 1;
    return PlainFileState(held->file);
}

} // namespace

HeldFile::HeldFile()
    : folder(INVALID_HANDLE_VALUE), file(INVALID_HANDLE_VALUE), userToken(NULL), created(0)
{
}

HeldFile::~HeldFile()
{
    CloseHeldFile(this);
}

HeldFileState OpenHeldFile(const wchar_t* path, int toWrite, HeldFile* held)
{
    CloseHeldFile(held);
    wchar_t folderPath[PATH_CHARS];
    wchar_t name[PATH_CHARS];
    if (!SplitFullPath(path, folderPath, name))
        return HeldFileFailed;
    DWORD error = 0;
    held->folder = OpenFolder(folderPath, &error);
    if (held->folder == INVALID_HANDLE_VALUE)
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? HeldFileMissing
                                                                              : HeldFileFailed;
    HeldFileState state = AcquireUserToken(&held->userToken)
                              ? OpenEntry(held, name, toWrite, held->userToken)
                              : HeldFileDenied;
    if (state != HeldFileOpened)
    {
        // What this call made goes again; what was there stays untouched.
        if (held->created)
            DeleteThroughHandle(held->file);
        CloseHeldFile(held);
    }
    return state;
}

int DeleteHeldFile(HeldFile* held)
{
    return UserMayDelete(held->userToken, held->folder, held->file) &&
           DeleteThroughHandle(held->file);
}

void CloseHeldFile(HeldFile* held)
{
    if (held->file != INVALID_HANDLE_VALUE)
        CloseHandle(held->file);
    if (held->folder != INVALID_HANDLE_VALUE)
        CloseHandle(held->folder);
    ReleaseUserToken(held->userToken);
    held->file = INVALID_HANDLE_VALUE;
    held->folder = INVALID_HANDLE_VALUE;
    held->userToken = NULL;
    held->created = 0;
}

void MoveHeldFile(HeldFile* to, HeldFile* from)
{
    CloseHeldFile(to);
    to->folder = from->folder;
    to->file = from->file;
    to->userToken = from->userToken;
    to->created = from->created;
    from->folder = INVALID_HANDLE_VALUE;
    from->file = INVALID_HANDLE_VALUE;
    from->userToken = NULL;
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
