// src/common/PendingRenames.h: the pending renames and deletes of the next restart.
#pragma once

#include <windows.h>

// The restart's pending renames and deletes: PendingFileRenameOperations and
// PendingFileRenameOperations2 under HKLM\SYSTEM\CurrentControlSet\Control\Session Manager,
// each read whole and written back whole (RenameList.h). A path counts however it is spelt
// (long or 8.3 names, letter case, "." and ".."): its text rules out most, and only a path
// that may be one of ours is brought into its full, long form.
// Takes out every entry whose source or destination is `installFolder` or lies below it,
// and a delete of `makerFolder` itself; every other entry (the maker's other products
// and versions included), and whatever follows the list, keeps its bytes and its place.
// Nonzero when none is left pending (also when there was none); 0 when one may be: a value
// that could not be read or written, or one that names a path of ours where it cannot be
// taken out (a value of another type, a pair the value ends inside).
#define PENDING_RENAMES_KEY L"SYSTEM\\CurrentControlSet\\Control\\Session Manager"
int TakeOutPendingRenamesOf(const wchar_t* installFolder, const wchar_t* makerFolder);
// Withdraws the last pending delete of `path` (as MoveFileExW with
// MOVEFILE_DELAY_UNTIL_REBOOT added it), nothing else. Nonzero when it was withdrawn or there
// was none; 0 when it may still be pending.
int WithdrawPendingDelete(const wchar_t* path);
