// src/startup/Startup.h: the run of the setup, from its entry point.
#pragma once

#include <windows.h>

#include "startup/SetupState.h"

// The whole run, as WinMain performs it; always returns 0.
int RunSetup(HINSTANCE instance);
