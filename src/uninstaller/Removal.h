// src/uninstaller/Removal.h: the removal and its steps, each tolerant of what is already
// gone and each adding what it left to the result.
#pragma once

#include <windows.h>

#include "uninstaller/CommandLine.h"
#include "uninstaller/Result.h"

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
