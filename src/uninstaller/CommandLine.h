// src/uninstaller/CommandLine.h: the uninstaller's two phases and the check of the
// command line that says which one runs.
#pragma once

#include <windows.h>

#include "common/Constants.h"        // PATH_CHARS
#include "common/UninstallCommand.h" // HANDOVER_PREFIX
#include "uninstaller/Text.h"        // TITLE_CHARS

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
    wchar_t title[TITLE_CHARS];        // names the shortcuts
    wchar_t programFiles[PATH_CHARS];  // as the setup finds it
    wchar_t installFolder[PATH_CHARS]; // <Program Files>\TOLVA\CorvaneVer.1.0.0
    HANDLE installedProcess;           // CopyPhase: the process to end with the result
};

// Checks the whole command line before anything is touched. `ownPath` is the
// program's own file (long form), `programFiles` the Program Files folder. The
// installed phase takes exactly the registered fields and must sit in the install
// folder; a copy takes the same fields and the hand-over field.
// Nonzero when everything matches; `request` is then filled.
int CheckCommandLine(const wchar_t* commandLine, const wchar_t* ownPath,
                     const wchar_t* programFiles, UninstallRequest* request);
