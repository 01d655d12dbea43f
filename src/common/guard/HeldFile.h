// src/common/guard/HeldFile.h: a file in a folder the user controls, held while used.
#pragma once

#include <windows.h>
#include <objidl.h>

#include "common/Owned.h"

// A file in a folder the user controls, such as a shortcut on the desktop. Its folder
// is opened by path, following links (where the user's own link leads is the user's
// business), and held, but only when the path names a place on a disk and the handle
// is one: a device or a pipe's name is refused before anything connects, and every open
// allows a server reached all the same identification only. The file is opened
// relative to that handle without following a reparse point: first looked at without
// any access to its content, then opened, as the same file, shared for reading only, and
// kept only when it is a file on the disk with one link that is not a name-surrogate
// reparse point (a symbolic link or junction; a file-sync client's placeholder is an
// ordinary file) and, where the system can tell (Vista on), whose final path lies in
// the held folder's. `toWrite` nonzero opens it for writing, created where no entry of
// that name is (an entry that cannot be opened, such as a link leading nowhere, is
// refused), and only where the user could have: FILE_WRITE_DATA on an existing file,
// FILE_ADD_FILE on the folder for a new one, which is then owned by the user and kept
// only where the user may delete it again. The handle always has DELETE and
// GENERIC_READ access. A file this call created and then refused is deleted again.
enum HeldFileState
{
    HeldFileOpened,     // held->file holds it
    HeldFileMissing,    // no such file, or no such folder
    HeldFileFolder,     // a folder of that name
    HeldFileNotOnDisk,  // a pipe, a console or another device
    HeldFileLink,       // a symbolic link or a junction
    HeldFileSecondName, // a file with more than one name
    HeldFileTooLarge,   // larger than any shortcut
    HeldFileElsewhere,  // its final path lies outside the held folder
    HeldFileReplaced,   // another file than the one looked at stood there when opened
    HeldFileNameTaken,  // to write: an entry of that name that cannot be opened
    HeldFileDenied,     // the user may not do this there
    HeldFileFailed      // there, but it could not be opened
};
// Whatever it holds is closed with it, so that no caller closes by hand.
struct HeldFile
{
    HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    OwnedHandle folder; // not held: nothing is
    OwnedHandle file;
    OwnedHandle userToken; // not held: no check needed
    int created;           // the file is new
};
HeldFileState OpenHeldFile(const wchar_t* path, int toWrite, HeldFile* held);
// Deletes the held file through its handle, where the user could have deleted it.
int DeleteHeldFile(HeldFile* held);
void CloseHeldFile(HeldFile* held);
// Hands what `from` holds over to `to` (closed first); `from` holds nothing afterwards.
void MoveHeldFile(HeldFile* to, HeldFile* from);
// Replaces the file's content by the stream's (one made by CreateStreamOnHGlobal).
int WriteHeldFile(HANDLE file, IStream* stream);
