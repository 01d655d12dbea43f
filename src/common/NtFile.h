// src/common/NtFile.h: the few native file-system types of ntdll that the program's
// files and folders are made and opened with (NtCreateFile and its kin, resolved at
// run time), for the files of src/common only.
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
