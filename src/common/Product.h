// src/common/Product.h: the product's installed names and places, and the shell link
// object's identifiers.
#pragma once

#include <windows.h>

#include "common/Constants.h"

// Installed file names of the payload items, in their fixed order,
// closed by a null entry; the product executable first, the uninstaller last.
#define PAYLOAD_FILE_COUNT 7
#define PAYLOAD_PRODUCT_EXE 0
#define PAYLOAD_UNINSTALLER (PAYLOAD_FILE_COUNT - 1)
extern const wchar_t* const PayloadFileNames[PAYLOAD_FILE_COUNT + 1];

// Nonzero when the product application holds its mutex "Corvane_Mutex", and whenever
// that mutex cannot be made: it exists but this token may not open it (its owner runs
// all the same), another kind of object holds the name, or any other failure.
int ProductIsRunning();
// One setup or removal at a time: holds "Global\Corvane_Setup_Run" for this process,
// waiting at most `wait` milliseconds; 0 when another run holds it or the name cannot be
// had (an object of another kind, or one this process may not open). The holder is
// the thread that took it; ReleaseRunLock lets go (the process's end does as well).
int TakeRunLock(DWORD wait);
void ReleaseRunLock();
// A shell folder (CSIDL_*) as it is now; 0, with `out` emptied, when the system
// has none. `out` holds PATH_CHARS characters.
int GetShellFolder(int folder, wchar_t* out);
// <programFiles>\TOLVA and <programFiles>\TOLVA\CorvaneVer.1.0.0; 0 when it would not fit.
int ComposeMakerFolder(wchar_t* out, const wchar_t* programFiles);
int ComposeInstallFolder(wchar_t* out, const wchar_t* programFiles);
// <shell folder>\<title>.lnk, where the setup writes a shortcut and the uninstaller
// looks for it; 0 when the folder is unknown or the path would not fit PATH_CHARS.
int ComposeShortcutPath(wchar_t* out, int folder, const wchar_t* title);

// The shell link object and its interfaces, defined once so no GUID library is needed.
extern const GUID ShellLinkClass;
extern const GUID ShellLinkInterface;
extern const GUID PersistFileInterface;
extern const GUID PersistStreamInterface;
