// src/common/PendingRenames.h: the pending renames and deletes of the next restart.
#pragma once

#include <windows.h>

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
