// payload/uninstaller/Uninstaller.h: the product's uninstaller. The installed copy checks
// its command line, asks, and hands over to a copy of itself in TEMP, which removes
// what the setup installed.
#pragma once

#include <windows.h>

#include "common/Common.h"
#include "uninstaller/UninstallerIds.h"

// Exit codes.
#define EXIT_REMOVED 0
#define EXIT_DECLINED 1
#define EXIT_BAD_ARGUMENTS 2
#define EXIT_PRODUCT_RUNNING 3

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
    HANDLE installedProcess;           // CopyPhase: the process to wait for
};

// The hand-over field the installed phase adds for its copy: "/handover=" and the
// inherited handle of the installed process, in decimal.
#define HANDOVER_PREFIX L"/handover="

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

// The files that wait for the restart, in payload-table order.
struct PendingFiles
{
    int count;
    wchar_t paths[7][PATH_CHARS];
};
// U_PENDING, a line feed, and the waiting paths one per line, into `out` (MESSAGE_CHARS).
int FormatPendingText(const wchar_t* pendingText, const PendingFiles* pending, wchar_t* out);

// Removal steps, each tolerant of what is already gone.
void RemovePayloadFiles(const wchar_t* installFolder, PendingFiles* pending);
void RemoveProductFolders(const wchar_t* installFolder, const wchar_t* programFiles, int filesWait);
void RemoveShortcuts(const wchar_t* title, const wchar_t* installFolder);
void RemoveSettingsMarker();
void RemoveUninstallEntry();
// All of them, in that order.
void RemoveProduct(const UninstallRequest* request, PendingFiles* pending);
// The target a shortcut file holds; 0 when it is no readable shell link.
int ReadShortcutTarget(const wchar_t* linkPath, wchar_t* target);

// The hand-over. Copies this program into a fresh protected work folder in TEMP
// and starts the copy with the same fields and the hand-over field; nonzero when
// the copy runs (this process then ends at once).
int HandOverToCopy(const UninstallRequest* request, const wchar_t* ownPath);
// In the copy: waits for the installed process to end, so its file can go.
void WaitForInstalledPhase(UninstallRequest* request);
// In the copy: its own file and folder go at the next restart where the system
// cannot remove them at once.
void ScheduleOwnRemoval(const wchar_t* ownPath);
