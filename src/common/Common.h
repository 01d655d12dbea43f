// src/common/Common.h: helpers every subsystem shares.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <stddef.h>

#include "common/Constants.h"

// Bounded string building. Each returns nonzero when the whole result fits in
// `count` characters (terminating null included) and 0 otherwise; a result that
// would not fit is never cut short: the buffer is left empty instead.
int CopyBounded(wchar_t* out, size_t count, const wchar_t* text);
int AppendBounded(wchar_t* out, size_t count, const wchar_t* text);
// `folder` + "\" + `name`, the one way paths are joined.
int JoinPath(wchar_t* out, size_t count, const wchar_t* folder, const wchar_t* name);
// The folder part of `path` (PATH_CHARS): without its last backslash and name, but a
// drive's root keeps its backslash ("C:\"). 0, with `out` emptied, when the path names
// no folder.
int ParentFolder(const wchar_t* path, wchar_t* out);
// printf-style formatting with the Windows runtime's rules (%s takes a wide
// string), bounded to `count` characters.
int FormatBounded(wchar_t* out, size_t count, const wchar_t* format, ...);

// Loads a DLL from the system folder by its full path, never through the search path.
HMODULE LoadSystemLibrary(const wchar_t* name);
// A function of a system DLL that every process has loaded (kernel32, ntdll), for what
// older systems lack; NULL where it is missing.
FARPROC SystemProcedure(const wchar_t* module, const char* name);

// Whether the system's version is at least major.minor, as the system itself knows it
// (RtlGetVersion), which no compatibility layer of the user's changes.
int IsWindowsVersionAtLeast(DWORD major, DWORD minor);
// Fills `out` with `size` bytes of the system's random source; 0 when it has none.
int FillRandom(void* out, ULONG size);
// Takes the current folder and other planted places out of the DLL search path;
// the first thing each program does.
void HardenDllSearchPath();

// Whether this process runs with administrator rights in force: a member of
// Administrators whose token is elevated (where the system knows elevation).
int ProcessRunsElevated();
// When elevated, fills `storage` with a descriptor that lets only Administrators
// and SYSTEM write (the user may read and execute) and sets *use to it; when not
// elevated, *use is null (the default security). Returns 0 when an elevated
// process could not build its descriptor; the caller must then not go on.
int AcquireProtection(int forFolder, SECURITY_ATTRIBUTES* storage, SECURITY_ATTRIBUTES** use);
void ReleaseProtection(SECURITY_ATTRIBUTES* storage);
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
// Deletes the file or empty folder behind a handle opened with DELETE access,
// through the handle itself (Windows 2000 on); it goes when its last handle closes.
int DeleteThroughHandle(HANDLE handle);

// The restart's pending renames and deletes: PendingFileRenameOperations and
// PendingFileRenameOperations2 under HKLM\SYSTEM\CurrentControlSet\Control\Session Manager,
// each read whole and written back whole (RenameList.h). Paths are compared in their full,
// long form, letter case aside.
// Takes out every entry whose source is `folder` or lies below it; every other entry keeps
// its bytes and its place. Nonzero when none is left pending (also when there was none); 0
// when one may be: a value that could not be read or written, or one of an unexpected form
// (left as it was) that names a path there.
#define PENDING_RENAMES_KEY L"SYSTEM\\CurrentControlSet\\Control\\Session Manager"
int TakeOutPendingRenamesBelow(const wchar_t* folder);
// Withdraws the last pending delete of `path` (as MoveFileExW with
// MOVEFILE_DELAY_UNTIL_REBOOT added it), nothing else. Nonzero when it was withdrawn or there
// was none; 0 when it may still be pending.
int WithdrawPendingDelete(const wchar_t* path);

// Installed file names of the seven payload items, in their fixed order,
// closed by a null entry; the product executable first, the uninstaller last.
#define PAYLOAD_FILE_COUNT 7
#define PAYLOAD_PRODUCT_EXE 0
#define PAYLOAD_UNINSTALLER (PAYLOAD_FILE_COUNT - 1)
extern const wchar_t* const PayloadFileNames[PAYLOAD_FILE_COUNT + 1];

// Nonzero when the product application holds its mutex "Corvane_Mutex", and whenever
// that mutex cannot be made: it exists but this token may not open it (its owner runs
// all the same), another kind of object holds the name, or any other failure.
int ProductIsRunning();
// A shell folder (CSIDL_*) as it is now; 0, with `out` emptied, when the system
// has none. `out` holds PATH_CHARS characters.
int GetShellFolder(int folder, wchar_t* out);
// <programFiles>\TOLVA and <programFiles>\TOLVA\CorvaneVer.1.0.0; 0 when it would not fit.
int ComposeMakerFolder(wchar_t* out, const wchar_t* programFiles);
int ComposeInstallFolder(wchar_t* out, const wchar_t* programFiles);
// <shell folder>\<title>.lnk, where the setup writes a shortcut and the uninstaller
// looks for it; 0 when the folder is unknown or the path would not fit PATH_CHARS.
int ComposeShortcutPath(wchar_t* out, int folder, const wchar_t* title);
// The settings key "Software\tolva\Corvane" in the user's hive and its parent
// "Software\tolva", each into SETTINGS_SUBKEY_CHARS; `makerKey` may be NULL.
int ComposeSettingsKey(wchar_t* productKey, wchar_t* makerKey);

// The shell link object and its interfaces, defined once so no GUID library is needed.
extern const GUID ShellLinkClass;
extern const GUID ShellLinkInterface;
extern const GUID PersistFileInterface;
extern const GUID PersistStreamInterface;

// What the user who started this program could do, asked of that user's own token.
// Elevated on a user's behalf (Vista on), the user's token is the elevated token's
// linked one, put in *token; where there is none (2000, XP, elevation off or not in
// force) the program runs as the user itself and *token is NULL: no check is needed.
// 0 when elevated but the user's token cannot be had: the user may then do nothing.
int AcquireUserToken(HANDLE* token);
void ReleaseUserToken(HANDLE token);
// The decisions, for a token (an impersonation token, identification level is enough)
// and file or folder descriptors with owner, group and access list: all of `access`
// (generic rights mapped as for files) granted; deleting an entry allowed by DELETE on
// its own descriptor or FILE_DELETE_CHILD on its folder's (either may be NULL).
int TokenMayAccess(HANDLE token, PSECURITY_DESCRIPTOR descriptor, DWORD access);
int TokenMayDeleteEntry(HANDLE token, PSECURITY_DESCRIPTOR file, PSECURITY_DESCRIPTOR folder);
// The same for the objects behind handles opened with READ_CONTROL, their descriptors
// read through the handles; a NULL user token (no check needed) allows everything.
int UserMayAccess(HANDLE userToken, HANDLE object, DWORD access);
int UserMayDelete(HANDLE userToken, HANDLE folder, HANDLE file);

// A path in full, long form (GetFullPathNameW, then GetLongPathNameW where it exists),
// into PATH_CHARS; and whether two paths name the same file in that form.
int FullLongPath(const wchar_t* path, wchar_t* out);
int SamePath(const wchar_t* a, const wchar_t* b);

// A file in a folder the user controls, such as a shortcut on the desktop. Its folder
// is opened by path, following links (where the user's own link leads is the user's
// business), and held; the file is opened relative to that handle without following a
// reparse point, shared for reading only, and kept only when it is a file with one
// link that is not a name-surrogate reparse point (a symbolic link or junction; a
// file-sync client's placeholder is an ordinary file) and, where the system can tell
// (Vista on), whose final path lies in the held folder's. `toWrite` nonzero opens it for
// writing, created where no entry of that name is (an entry that cannot be opened,
// such as a link leading nowhere, is refused), and only where the user could have:
// FILE_WRITE_DATA on an existing file, FILE_ADD_FILE on the folder for a new one. The
// handle always has DELETE and GENERIC_READ access. A file this call created and then
// refused is deleted again.
enum HeldFileState
{
    HeldFileOpened,  // held->file holds it
    HeldFileMissing, // no such file, or no such folder
    HeldFileFolder,  // a folder of that name
    HeldFileRefused, // there, but a link or a file with a second name
    HeldFileDenied,  // the user may not do this there
    HeldFileFailed   // there, but it could not be opened
};
struct HeldFile
{
    HANDLE folder; // INVALID_HANDLE_VALUE when not held
    HANDLE file;
    HANDLE userToken; // NULL: no check needed
    int created;      // the file is new
};
HeldFileState OpenHeldFile(const wchar_t* path, int toWrite, HeldFile* held);
// Deletes the held file through its handle, where the user could have deleted it.
int DeleteHeldFile(HeldFile* held);
void CloseHeldFile(HeldFile* held);
// Replaces the file's content by the stream's (one made by CreateStreamOnHGlobal).
int WriteHeldFile(HANDLE file, IStream* stream);

// Registry keys in the user's hive, opened one level at a time with REG_OPTION_OPEN_LINK:
// a level that is a registry link is never followed, but refused.
enum KeyState
{
    KeyOpened,  // the key is held
    KeyMissing, // a level does not exist (only when not creating)
    KeyIsLink,  // a level is a registry link
    KeyFailed   // a level could not be opened or created
};
// One level, `name` (no backslash), below `parent`; KEY_QUERY_VALUE is always added.
KeyState OpenKeyLevel(HKEY parent, const wchar_t* name, REGSAM access, int create, HKEY* key);
// The levels of the settings key below HKCU, outermost first.
enum SettingsLevel
{
    SettingsSoftware, // Software
    SettingsMaker,    // Software\tolva
    SettingsProduct,  // Software\tolva\Corvane
    SettingsLevelCount
};
// Opens the settings key down to `deepest` one level at a time, each checked and held
// only until the next is open; the deepest with `access`, created when `create` is
// nonzero. When it is not opened, `failedLevel` names the level the walk stopped at.
KeyState OpenSettingsLevels(int deepest, REGSAM access, int create, HKEY* key, int* failedLevel);
// HKCU\Software\tolva\Corvane, opened as OpenSettingsLevels does.
KeyState OpenSettingsKey(REGSAM access, int create, HKEY* productKey);
// The path of `level` below HKCU ("Software\tolva" for SettingsMaker) into
// SETTINGS_SUBKEY_CHARS characters; 0 when there is no such level.
int ComposeSettingsLevel(int level, wchar_t* out);
// Deletes the key behind `key` (opened with DELETE) through that handle, never by name,
// when it holds no value and no subkey: 1 deleted, 0 kept as it holds something, -1
// when it could not be looked at or deleted. The handle is still to be closed.
int DeleteEmptyKey(HKEY key);
