// src/common/NtFile.h: the few native file-system types of ntdll that the program's
// files and folders are made, opened, renamed and deleted with (NtCreateFile and its
// kin, resolved at run time through LateBound.h).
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
const NtStatus StatusObjectNameNotFound = (NtStatus)0xC0000034L;
const NtStatus StatusObjectNameCollision = (NtStatus)0xC0000035L;
const NtStatus StatusObjectPathNotFound = (NtStatus)0xC000003AL;
const NtStatus StatusFileIsADirectory = (NtStatus)0xC00000BAL;
