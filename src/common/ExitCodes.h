// src/common/ExitCodes.h: what each program's exit code tells whoever started it. The
// table of docs/exit-codes.md is checked against these values by the build's tests.
#pragma once

// Corvane_Setup.exe.
enum SetupExitCode
{
    SETUP_EXIT_INSTALLED = 0,       // installed
    SETUP_EXIT_CANCELLED = 1,       // the user cancelled before anything was installed
    SETUP_EXIT_NOT_STARTED = 2,     // the payload could not be unpacked, or the wizard not shown
    SETUP_EXIT_PRODUCT_RUNNING = 3, // Corvane runs: nothing was installed
    SETUP_EXIT_FAILED = 4,          // the installation failed
    SETUP_EXIT_BUSY = 5             // another setup or removal of Corvane runs
};

// Uninst.exe, the installed phase and its copy alike.
enum UninstallerExitCode
{
    EXIT_REMOVED = 0,         // removed; some items may wait for the restart
    EXIT_DECLINED = 1,        // the user answered No: nothing was removed
    EXIT_BAD_ARGUMENTS = 2,   // not the registered command line: nothing was touched
    EXIT_PRODUCT_RUNNING = 3, // Corvane runs: nothing was removed
    EXIT_INCOMPLETE = 4,      // removed in part: the closing box lists what is left
    EXIT_BUSY = 5             // a setup or another removal of Corvane runs: nothing was removed
};
