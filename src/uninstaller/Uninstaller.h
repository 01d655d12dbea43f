// src/uninstaller/Uninstaller.h: the product's uninstaller. The installed copy checks
// its command line, asks, hands over to a copy of itself in a folder of its own and waits;
// the copy removes what the setup installed and ends the installed copy with the result.
#pragma once

#include <windows.h>

#include "common/Common.h"
#include "common/ExitCodes.h"        // EXIT_REMOVED and the other exit codes
#include "common/UninstallCommand.h" // HANDOVER_PREFIX
#include "uninstaller/UninstallerIds.h"

#define TITLE_CHARS 64
#define MESSAGE_CHARS 4096

// Which of the two processes this is.
enum UninstallPhase
{
    InstalledPhase = 1, // started from the install folder by the registered command line
    CopyPhase = 2       // the copy in TEMP, started by the installed phase
};

// What a checked command line gives.
struct UninstallRequest
{
    UninstallPhase phase;
    wchar_t title[TITLE_CHARS];        // names the two shortcuts
    wchar_t programFiles[PATH_CHARS];  // as the setup finds it
    wchar_t installFolder[PATH_CHARS]; // <Program Files>\TOLVA\CorvaneVer.1.0.0
    HANDLE installedProcess;           // CopyPhase: the process to end with the result
};

// Checks the whole command line before anything is touched. `ownPath` is the
// program's own file (long form), `programFiles` the Program Files folder. The
// installed phase takes exactly the registered three fields and must sit in the
// install folder; a copy takes the same three fields and the hand-over field.
// Nonzero when everything matches; `request` is then filled.
int CheckCommandLine(const wchar_t* commandLine, const wchar_t* ownPath,
                     const wchar_t* programFiles, UninstallRequest* request);

// Texts (string table, chosen by the platform's language).
// The product title "Corvane Ver.1.0.0" in the interface language; in an explicit
// language (LANGID) for the command-line check. 0 when the entry is missing.
int ComposeProductTitle(wchar_t* out);
int ComposeProductTitleIn(LANGID language, wchar_t* out);
// An entry into `out` (MESSAGE_CHARS) with its "%s" replaced by the title.
int LoadMessageText(UINT id, const wchar_t* title, wchar_t* out);
// Shows a box of the uninstaller: no owner, the title as caption.
int ShowUninstallerBox(const wchar_t* text, const wchar_t* title, UINT style);
// The entry `id` (LoadMessageText) in such a box.
int ShowMessage(UINT id, const wchar_t* title, UINT style);

// The files that wait for the restart, in payload-table order.
struct PendingFiles
{
    int count;
    wchar_t paths[PAYLOAD_FILE_COUNT][PATH_CHARS];
};
// What the removal had to leave: a product file neither deleted nor scheduled, a
// shortcut refused or not deleted, a registry key not deleted. What a user made and
// the removal keeps on purpose is no such item.
// At most every payload file, both shortcuts, both settings keys and the entry.
#define LEFT_ITEMS (PAYLOAD_FILE_COUNT + 5)
struct LeftItems
{
    int count;    // listed in `items`
    int unlisted; // left as well, but past the bounds
    wchar_t items[LEFT_ITEMS][PATH_CHARS];
};
// How the run ended. Every step fills this one result; the exit code (UninstallExitCode)
// and the closing box (ShowClosingBox) are decided from it alone.
enum UninstallOutcome
{
    OutcomeRemoval = 0,    // the removal ran: removed, or incomplete with what it left
    OutcomeBadArguments,   // not the registered command line: nothing was touched
    OutcomeDeclined,       // the user answered No
    OutcomeProductRunning, // the product runs: nothing was removed
    OutcomeCopyExited,     // the copy ended before it ended this process: its code stands
    OutcomeCopyLost,       // so, but how it ended cannot be read
    OutcomeBusy            // a setup or another removal runs: nothing was removed
};
struct RemovalResult
{
    UninstallOutcome outcome;
    DWORD copyExitCode; // OutcomeCopyExited
    PendingFiles pending;
    LeftItems left;
};
// EXIT_REMOVED or EXIT_INCOMPLETE after a removal, by what it left; else the code of the
// outcome, or the copy's own.
int UninstallExitCode(const RemovalResult* result);
// The run's last box: U_DONE; U_PENDING with the waiting files; with a warning icon,
// U_INCOMPLETE with the left items; U_BADARGS, U_RUNNING or U_BUSY as errors. None when the user
// declined or a copy ended first (it showed its own).
void ShowClosingBox(const RemovalResult* result, const wchar_t* title);

// Appends within the bounds: a path past them is not kept (then 0). A left item that
// does not fit is counted all the same, so that the result stays incomplete.
int AddPendingFile(PendingFiles* pending, const wchar_t* path);
void AddLeftItem(LeftItems* left, const wchar_t* item);
int AnythingLeft(const LeftItems* left);
// `heading`, a line feed, and the paths one per line, into `out` (MESSAGE_CHARS): U_PENDING
// with the waiting files, U_INCOMPLETE with the left items.
int FormatPendingText(const wchar_t* pendingText, const PendingFiles* pending, wchar_t* out);
int FormatLeftText(const wchar_t* heading, const LeftItems* left, wchar_t* out);

// Removal steps, each tolerant of what is already gone and each adding what it left.
// The uninstaller's own file is not among the payload files removed first. The files
// and folders go relative to the product's folders as RemoveProduct holds them
// (OpenProductFolders); where the install folder is not held, nothing goes there.
struct ProductFolders;
void RemovePayloadFiles(const ProductFolders* folders, const wchar_t* installFolder,
                        RemovalResult* result);
void RemoveShortcuts(const wchar_t* title, const wchar_t* installFolder, RemovalResult* result);
// The settings marker stays while another version's entry is listed (it is theirs too).
void RemoveSettingsMarker(RemovalResult* result);
// Whether the installed programs list another version of this product: an entry
// <maker>_<product><its DisplayVersion> other than this one, whose Publisher is the maker.
int AnotherVersionListed();
int IsOtherVersionEntry(const wchar_t* keyName, const wchar_t* publisher,
                        const wchar_t* displayVersion);
void RemoveUninstallEntry(RemovalResult* result);
// The installed uninstaller's file is scheduled for the restart before the entry goes
// (0, and left, when it cannot be); once its process has ended (or, removing in place,
// it is this process) it is deleted at once where it can be, then the folders go.
// Once deleted, its scheduled delete is withdrawn; so it is when the entry stays after
// all (WithdrawInstalledUninstaller), where one that cannot be withdrawn is left as the
// value HKEY_LOCAL_MACHINE\<PENDING_RENAMES_KEY>\PendingFileRenameOperations.
// RemoveInstalledUninstaller runs after the caller has its exit code and never changes
// it: a file it cannot delete, or a delete it cannot withdraw, waits for the restart
// (the next setup takes such a delete out before it installs).
int ScheduleInstalledUninstaller(const wchar_t* installFolder, RemovalResult* result);
void WithdrawInstalledUninstaller(const wchar_t* installFolder, RemovalResult* result);
void RemoveInstalledUninstaller(const ProductFolders* folders, const wchar_t* installFolder,
                                RemovalResult* result);
void RemoveProductFolders(ProductFolders* folders, const wchar_t* installFolder,
                          const wchar_t* programFiles, int filesWait);
// The local path a shortcut file names, read from its bytes through its handle (no
// shell object parses them); 0 when it is not a plain link to a local path.
int ReadShortcutTarget(HANDLE linkFile, wchar_t* target);

// The whole removal, filling `result` from empty. The product is asked for again first,
// in the copy and in place alike (then nothing goes). In the copy the installed
// uninstaller is ended with the exit code once every step that can change it is done,
// and the copy's own file and folder are scheduled last (ScheduleOwnRemoval of
// `ownPath`); removing in place, this process is the installed one and its file waits
// for the restart. The caller holds the run lock.
void RemoveProduct(UninstallRequest* request, const wchar_t* ownPath, RemovalResult* result);

// The hand-over. Copies this program into a fresh folder of its own, held for the
// whole run, starts the copy with the same fields and the hand-over field, lets go of
// the run lock for the copy to take and waits for it. Nonzero when the copy ran; `result` then says
// how it ended (the copy ends this process with its exit code, so this only returns when the copy
// died first). Without a copy `result` is left as it was.
int HandOverToCopy(const UninstallRequest* request, const wchar_t* ownPath, RemovalResult* result);
// In the copy, first: pins its own folder for the rest of its run, as the installed
// process does until it is ended.
void HoldOwnFolder(const wchar_t* ownPath);
// In the copy (RemoveProduct): ends the installed process with the exit code and waits
// for it (bounded).
void EndInstalledPhase(UninstallRequest* request, int exitCode);
// In the copy (RemoveProduct, last): its own file and folder go at the next restart
// where the system cannot remove them at once.
void ScheduleOwnRemoval(const wchar_t* ownPath);
