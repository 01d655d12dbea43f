// src/common/guard/ProductFolders.h: the product's own folders under Program Files
// (TOLVA and the install folder), held by handle, and the files in them.
#pragma once

#include <windows.h>

// Whether a folder's descriptor leaves it to Administrators, SYSTEM and TrustedInstaller
// alone: one of them owns it, and no allowing entry of its access list that applies to
// the folder itself lets anyone else write into it, add to it, delete in it or change
// its attributes, access list or owner. A missing (null) access list lets everyone.
int DescriptorKeepsOthersOut(PSECURITY_DESCRIPTOR descriptor);
// Whether owners mean anything on this system: its own Windows folder is owned by one of
// those accounts. Where it is not (a FAT volume keeps no owner, and Wine makes one up from
// the Unix file's), no folder's descriptor says who may change it, and only the link
// checks apply.
int SystemKeepsOwners();

enum OwnFolderState
{
    OwnFolderHeld,    // held; `created` says whether this call made it
    OwnFolderMissing, // not there (only when not creating)
    OwnFolderRefused, // a link, a link's way out of its parent, or others may change it
    OwnFolderFailed   // not a folder, or it could not be opened or made
};

// One folder, held: while `handle` is open nobody can rename, replace or delete it, as
// the handle shares no delete access. Its identity, kept once it is let go of, finds it
// again for its removal.
struct OwnFolder
{
    HANDLE handle;  // INVALID_HANDLE_VALUE when not held
    int created;    // this process made it
    int identified; // the identity below is known
    DWORD volume, indexHigh, indexLow;
};

// `name` (no backslash) in the folder behind `parent`, opened without following a
// reparse point. One that stands is held only when it is a folder, no name-surrogate
// reparse point (a symbolic link or junction), lies where its name says (Vista on:
// its final path is its parent's and the name) and, where the system keeps owners, its
// descriptor keeps others out. With `create` nonzero a missing one is made and opened in
// one call, with `protection` (NULL: the default security).
OwnFolderState OpenOwnFolder(HANDLE parent, const wchar_t* name, int create,
                             SECURITY_ATTRIBUTES* protection, OwnFolder* folder);
void CloseOwnFolder(OwnFolder* folder);
// Lets go of the held folder and deletes it, found again as `name` in `parent` without
// following a link and only when it is still the folder that was held; 0 when it is not
// empty or could not go. Either way it is no longer held, and may be tried again.
int RemoveOwnFolder(HANDLE parent, const wchar_t* name, OwnFolder* folder);

// The maker's folder and the install folder under `programFiles` (opened by path: it is
// the system's), each held as OpenOwnFolder holds it; with `create` nonzero made where
// missing, with the protection of what is installed. OwnFolderHeld when both are held.
struct ProductFolders
{
    ProductFolders();
    ~ProductFolders();
    ProductFolders(const ProductFolders&) = delete;
    ProductFolders& operator=(const ProductFolders&) = delete;

    HANDLE programFiles; // INVALID_HANDLE_VALUE when not held
    OwnFolder maker;
    OwnFolder install;
};
OwnFolderState OpenProductFolders(const wchar_t* programFiles, int create, ProductFolders* folders);
void CloseProductFolders(ProductFolders* folders);
// An entry of a held folder, by name and without following a link.
enum EntryState
{
    EntryMissing, // no such entry
    EntryRemoved, // it was there and is gone (its other names, if any, stay)
    EntryFolder,  // a folder of that name
    EntryInUse,   // held open without delete sharing, or a running image
    EntryFailed   // it could not be removed, or not without reaching another file: a link
                  // the system followed, or a read-only file with a second name
};
// Deletes the entry itself: a link goes, not what it leads to; a second name goes, not
// the file's other names. A read-only attribute is cleared first, but only on a file with
// one name, as the attribute belongs to every name of a file.
EntryState RemoveEntry(HANDLE folder, const wchar_t* name);
// Whether an entry of that name is there (a deleted one still held open counts).
int EntryStands(HANDLE folder, const wchar_t* name);
// Creates `name` new in the folder (never an entry that is there), for writing, with
// `protection` (NULL: the default security); INVALID_HANDLE_VALUE when it cannot.
// Calls `visit` with each entry of the folder at `path` but "." and "..", until one call
// answers 0; answers what the last call did (1 for an empty folder), 0 where the folder
// could not be listed.
typedef int (*EntryVisit)(const WIN32_FIND_DATAW* entry, void* context);
int VisitEntries(const wchar_t* path, EntryVisit visit, void* context);
// The same for the entries whose names match the wildcards of `match` alone.
int VisitMatches(const wchar_t* path, const wchar_t* match, EntryVisit visit, void* context);

HANDLE CreateEntryNew(HANDLE folder, const wchar_t* name, SECURITY_ATTRIBUTES* protection);
