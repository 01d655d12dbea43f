// src/uninstaller/Result.h: the one result every step of a run fills, and what is
// decided from it alone: the exit code and the closing box.
#pragma once

#include <windows.h>

#include "common/Constants.h" // PATH_CHARS
#include "common/ExitCodes.h" // EXIT_REMOVED and the other exit codes
#include "common/Product.h"   // PAYLOAD_FILE_COUNT

// The files that wait for the restart, in payload-table order.
struct PendingFiles
{
    int count;
    wchar_t paths[PAYLOAD_FILE_COUNT][PATH_CHARS];
};
// What the removal had to leave: a product file neither deleted nor scheduled, a
// shortcut refused or not deleted, a registry key not deleted. What a user made and
// the removal keeps on purpose is no such item.
// At most every payload file, the shortcuts, the settings keys and the entry.
enum
{
    LeftShortcuts = 2,
    LeftSettingsKeys = 2,
    LeftEntries = 1
};
#define LEFT_ITEMS (PAYLOAD_FILE_COUNT + LeftShortcuts + LeftSettingsKeys + LeftEntries)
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
