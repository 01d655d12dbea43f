// src/startup/Startup.h: the run of the setup, from its entry point.
#pragma once

#include <windows.h>

#include "startup/SetupState.h"
#include "common/ExitCodes.h"

// How far the run came; the exit code follows from this record alone.
enum SetupStage
{
    SetupNotStarted = 0, // the payload could not be unpacked, or the wizard not shown
    SetupBusy,           // another setup or removal holds the run lock
    SetupProductRunning, // Corvane runs
    SetupWizardEnded     // the wizard ended on lastPage
};
struct SetupResult
{
    SetupStage reached;
    WizardPage lastPage; // SetupWizardEnded
};
// The exit code of a run (SetupExitCode values, docs/exit-codes.md).
int SetupExitCode(const SetupResult* result);

// The whole run, as WinMain performs it; returns its exit code.
int RunSetup(HINSTANCE instance);
