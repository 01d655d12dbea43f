// src/common/NtFile.h: the few native file-system types of ntdll that the program's
// files and folders are made, opened, renamed and deleted with (NtCreateFile and its
// kin, resolved at run time through LateBound.h), and the calls built on them
// (NtFile.cpp).
#pragma once

#include <windows.h>

typedef LONG NtStatus;

struct NtUnicodeString
{
    USHORT length; // in bytes, without a terminating null
    USHORT maximumLength;
    wchar_t* buffer;
};

struct NtObjectAttributes
{
    ULONG length;
    HANDLE rootDirectory;
    NtUnicodeString* objectName;
    ULONG attributes;
    void* securityDescriptor;
    void* securityQualityOfService;
};

struct NtIoStatus
{
    union
    {
        NtStatus status;
        void* pointer;
    };
    ULONG_PTR information;
};

typedef NtStatus(WINAPI* NtCreateFileProc)(HANDLE*, ACCESS_MASK, NtObjectAttributes*, NtIoStatus*,
                                           LARGE_INTEGER*, ULONG, ULONG, ULONG, ULONG, void*,
                                           ULONG);
typedef NtStatus(WINAPI* NtSetInformationFileProc)(HANDLE, NtIoStatus*, void*, ULONG, int);
typedef NtStatus(WINAPI* NtQueryInformationFileProc)(HANDLE, NtIoStatus*, void*, ULONG, int);

const ULONG ObjCaseInsensitive = 0x40;
const ULONG FileOpenDisposition = 1;         // FILE_OPEN
const ULONG FileCreateDisposition = 2;       // FILE_CREATE: fails when the name is taken
const ULONG FileDirectoryFile = 0x1;         // FILE_DIRECTORY_FILE
const ULONG FileSynchronousIo = 0x20;        // FILE_SYNCHRONOUS_IO_NONALERT
const ULONG FileNonDirectoryFile = 0x40;     // FILE_NON_DIRECTORY_FILE
const ULONG FileOpenReparsePoint = 0x200000; // FILE_OPEN_REPARSE_POINT
const NtStatus StatusUnsuccessful = (NtStatus)0xC0000001L; // also: the call could not be made
const NtStatus StatusAccessDenied = (NtStatus)0xC0000022L;
const NtStatus StatusObjectNameNotFound = (NtStatus)0xC0000034L;
const NtStatus StatusObjectNameCollision = (NtStatus)0xC0000035L;
const NtStatus StatusObjectPathNotFound = (NtStatus)0xC000003AL;
const NtStatus StatusSharingViolation = (NtStatus)0xC0000043L;
const NtStatus StatusDeletePending = (NtStatus)0xC0000056L;
const NtStatus StatusFileIsADirectory = (NtStatus)0xC00000BAL;

// "\??\C:\..." or "\??\UNC\server\share\..." for a full Win32 path (also one behind
// "\\?\"); 0 for a relative one, which would depend on the current folder, or where it
// does not fit `count`.
int ComposeNtPath(wchar_t* out, size_t count, const wchar_t* path);

// One NtCreateFile call. Every open is synchronous and never follows a reparse point
// (FileSynchronousIo and FileOpenReparsePoint are always added to `options`), names are
// compared without regard to case, and a file is made with FILE_ATTRIBUTE_NORMAL.
struct NtOpenRequest
{
    HANDLE root;         // NULL: `name` is a full NT path
    const wchar_t* name; // relative to `root` otherwise
    ACCESS_MASK access;
    ULONG share;
    ULONG disposition;
    ULONG options;
    void* securityDescriptor;             // of what the call makes; NULL: the default
    SECURITY_QUALITY_OF_SERVICE* quality; // what a server reached may do; NULL: not asked
};
// `*out` is INVALID_HANDLE_VALUE unless the status is a success.
NtStatus OpenNtFile(const NtOpenRequest* request, HANDLE* out);

// FILE_ATTRIBUTE_TAG_INFORMATION of a handle.
struct NtAttributeTag
{
    ULONG attributes;
    ULONG reparseTag;
};
int QueryAttributeTag(HANDLE handle, NtAttributeTag* tag);
// A reparse point that stands for another name (a symbolic link, a junction); others,
// such as a file-sync client's placeholder, are the file itself.
int IsNameSurrogate(const NtAttributeTag& tag);

// What the final paths of a folder's handle and of an entry's tell (Vista on): `expected`
// the folder's joined with the entry's name, `found` the entry's own (both PATH_CHARS).
enum FinalPaths
{
    FinalPathsUnknown, // the system cannot tell
    FinalPathsUnread,  // either could not be had
    FinalPathsTooLong, // the expected one does not fit
    FinalPathsRead
};
FinalPaths ReadFinalPaths(HANDLE folder, HANDLE entry, const wchar_t* name, wchar_t* expected,
                          wchar_t* found);

// Deletes the file or empty folder behind a handle opened with DELETE access,
// through the handle itself (Windows 2000 on); it goes when its last handle closes.
int DeleteThroughHandle(HANDLE handle);
// Gives the file behind `file` (opened with DELETE access) the name `path`, replacing
// what stands there: the file renamed is the one behind the handle, whatever happened to
// its old name meanwhile.
int RenameThroughHandle(HANDLE file, const wchar_t* path);
