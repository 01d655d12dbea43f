// src/common/NtFile.cpp: files and folders opened, looked at, renamed and deleted through
// ntdll, relative to a held folder's handle or by their full NT path.
#include "common/NtFile.h"

#include "common/Constants.h"
#include "common/LateBound.h"
#include "common/Strings.h"

#include <wchar.h>

namespace
{

const int FileRenameInformationClass = 10;
const int FileDispositionInformationClass = 13;
const int FileAttributeTagInformationClass = 35;
// A bit inside the reparse tag itself, not a file attribute. A junction's tag, 0xA0000003, has it
// set.
const ULONG ReparseTagNameSurrogate = 0x20000000;
// The most characters a counted string of the system can hold.
const size_t CountedStringChars = 0xFFFF / sizeof(wchar_t) - 1;

// FILE_RENAME_INFORMATION with room for a full path in the system's own form.
struct RenameRequest
{
    // The fields follow the system's own order and alignment, since the whole struct is handed to
    // ntdll as raw bytes.
    BOOLEAN replaceIfExists;
    HANDLE rootDirectory;
    ULONG fileNameLength; // in bytes
    // The longest growth in ComposeNtPath is a server path, where 2 units become 8. A full path of
    // PATH_CHARS - 1 units thus needs PATH_CHARS + 6 with its null, and fits.
    wchar_t fileName[PATH_CHARS + 8];
};

// Each test runs only if the one before it matched, so a shorter string is never read past its
// null.
int IsBehindLongPrefix(const wchar_t* path)
{
    return path[0] == L'\\' && path[1] == L'\\' && path[2] == L'?' && path[3] == L'\\';
}

} // namespace

int ComposeNtPath(wchar_t* out, size_t count, const wchar_t* path)
{
    if (IsBehindLongPrefix(path))
        return CopyBounded(out, count, L"\\??\\") && AppendBounded(out, count, path + 4);
    if (path[0] == L'\\' && path[1] == L'\\')
        return CopyBounded(out, count, L"\\??\\UNC\\") && AppendBounded(out, count, path + 2);
    // Turns away "", "a\b", "\a" and the drive-relative "C:a".
    if (path[0] == L'\0' || path[1] != L':' || path[2] != L'\\')
        return 0;
    return CopyBounded(out, count, L"\\??\\") && AppendBounded(out, count, path);
}

NtStatus OpenNtFile(const NtOpenRequest* request, HANDLE* out)
{
    *out = INVALID_HANDLE_VALUE;
    NtCreateFileProc createFile = LateNtCreateFile();
    // The limit is 32766 units: 65532 bytes, and 65534 with the null, so both USHORT fields below
    // hold their values without wrapping.
    size_t length = wcslen(request->name);
    if (createFile == NULL || length == 0 || length > CountedStringChars)
        return StatusUnsuccessful;
    NtUnicodeString name;
    name.length = (USHORT)(length * sizeof(wchar_t));
    name.maximumLength = (USHORT)(name.length + sizeof(wchar_t));
    name.buffer = const_cast<wchar_t*>(request->name);
    NtObjectAttributes attributes;
    ZeroMemory(&attributes, sizeof(attributes));
    attributes.length = sizeof(attributes);
    attributes.rootDirectory = request->root;
    attributes.objectName = &name;
    attributes.attributes = ObjCaseInsensitive;
    attributes.securityDescriptor = request->securityDescriptor;
    attributes.securityQualityOfService = request->quality;
    NtIoStatus io;
    ZeroMemory(&io, sizeof(io));
    HANDLE handle = NULL;
    // Synchronous opening requires SYNCHRONIZE in `access`; it is not added here, so the caller
    // has to ask for it.
    NtStatus status = createFile(
        &handle, request->access, &attributes, &io, NULL, FILE_ATTRIBUTE_NORMAL, request->share,
        request->disposition, request->options | FileSynchronousIo | FileOpenReparsePoint, NULL, 0);
    // Failures are negative as a signed status; zero and above is success, and only then does the
    // caller get a handle to close.
    if (status >= 0)
        *out = handle;
    return status;
}

int QueryAttributeTag(HANDLE handle, NtAttributeTag* tag)
{
    NtQueryInformationFileProc query = LateNtQueryInformationFile();
    NtIoStatus io;
    ZeroMemory(&io, sizeof(io));
    return query != NULL &&
           query(handle, &io, tag, sizeof(*tag), FileAttributeTagInformationClass) >= 0;
}

int IsNameSurrogate(const NtAttributeTag& tag)
{
    // The tag means something only when the reparse attribute is set, so both are tested.
    return (tag.attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
           (tag.reparseTag & ReparseTagNameSurrogate);
}

FinalPaths ReadFinalPaths(HANDLE folder, HANDLE entry, const wchar_t* name, wchar_t* expected,
                          wchar_t* found)
{
    GetFinalPathNameByHandleWProc getFinalPath = LateGetFinalPathNameByHandleW();
    if (getFinalPath == NULL)
        return FinalPathsUnknown;
    wchar_t folderPath[PATH_CHARS];
    DWORD folderLength = getFinalPath(folder, folderPath, PATH_CHARS, 0);
    DWORD entryLength = getFinalPath(entry, found, PATH_CHARS, 0);
    // For a buffer that is too small the call returns the size it needs, so a length of PATH_CHARS
    // or more means no path was written.
    if (folderLength == 0 || folderLength >= PATH_CHARS || entryLength == 0 ||
        entryLength >= PATH_CHARS)
        return FinalPathsUnread;
    // A drive's root ends in its backslash already.
    if (folderPath[folderLength - 1] == L'\\')
        folderPath[folderLength - 1] = L'\0';
    return JoinPath(expected, PATH_CHARS, folderPath, name) ? FinalPathsRead : FinalPathsTooLong;
}

int DeleteThroughHandle(HANDLE handle)
{
    NtSetInformationFileProc setInformation = LateNtSetInformationFile();
    if (setInformation == NULL || handle == INVALID_HANDLE_VALUE || handle == NULL)
        return 0;
    // The system's structure is this single byte, so a four-byte BOOL would not match it.
    BOOLEAN deleteFile = TRUE; // FILE_DISPOSITION_INFORMATION
    NtIoStatus io;
    ZeroMemory(&io, sizeof(io));
    return setInformation(handle, &io, &deleteFile, sizeof(deleteFile),
                          FileDispositionInformationClass) >= 0;
}

int RenameThroughHandle(HANDLE file, const wchar_t* path)
{
    NtSetInformationFileProc setInformation = LateNtSetInformationFile();
    wchar_t full[PATH_CHARS];
    DWORD length = GetFullPathNameW(path, PATH_CHARS, full, NULL);
    RenameRequest request;
    ZeroMemory(&request, sizeof(request));
    // The length is tested before ComposeNtPath runs, because `full` holds no usable text when
    // GetFullPathNameW failed or lacked room. The shortest full path is "C:\", 3 units.
    if (setInformation == NULL || length < 3 || length >= PATH_CHARS ||
        !ComposeNtPath(request.fileName, PATH_CHARS + 8, full))
        return 0;
    request.replaceIfExists = TRUE;
    // Counted without the null. `rootDirectory` stays NULL from the zeroing, which makes the name
    // a full NT path.
    request.fileNameLength = (ULONG)(wcslen(request.fileName) * sizeof(wchar_t));
    NtIoStatus io;
    ZeroMemory(&io, sizeof(io));
    return setInformation(file, &io, &request, sizeof(request), FileRenameInformationClass) >= 0;
}
