// tests/payload/FolderWatch.h: the folders this program creates through NtCreateFile
// (the pinned work folders), seen through its GetProcAddress import, with the
// descriptors handed over and whether the call shares delete access.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "Descriptors.h"

struct FolderCreation
{
    std::wstring path; // a Win32 path: the "\??\" of the NT name removed
    DescriptorView descriptor;
    ULONG share;
    LONG status;
};

// Between the two calls every NtCreateFile the program resolves is recorded.
bool StartWatchingFolderCreations();
void StopWatchingFolderCreations();
std::vector<FolderCreation>& FolderCreations();
