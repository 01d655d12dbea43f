// src/common/guard/PinnedFolder.h: the program's own temporary folders, made and held
// where others may add entries.
#pragma once

#include <windows.h>

#include "common/Constants.h"
#include "common/NtFile.h"

// The place of the program's own temporary folders: when elevated, the Windows
// folder's Temp, where users may add entries but not rename or delete an
// administrator's; otherwise the user's TEMP, as there is no boundary to guard.
// Without a trailing backslash, into PATH_CHARS; 0 when there is none that fits.
int GetProgramTempFolder(wchar_t* out);

// A folder this process made and holds: while `handle` is open nobody can rename,
// replace or delete it, as the handle shares no delete access.
struct PinnedFolder
{
    wchar_t path[PATH_CHARS];
    HANDLE handle; // INVALID_HANDLE_VALUE when not held
};
// Makes a fresh "<prefix><32 hexadecimal digits>.tmp", 128 random bits that nobody can
// foresee or take in advance, in the program's temporary place, created and opened in
// one step with the protection in place; a name already taken is never reused, and
// after PINNED_FOLDER_TRIES taken names (or without a random source) 0: the folder
// then counts as not created.
#define PINNED_FOLDER_TRIES 16
int CreatePinnedFolder(const wchar_t* prefix, PinnedFolder* folder);
// Lets go of the folder just before it is removed; it must be empty by then.
int RemovePinnedFolder(PinnedFolder* folder);
// Lets go of the folder without removing it.
void ReleasePinnedFolder(PinnedFolder* folder);
