// src/startup/Main.cpp: the entry point of Corvane_Setup.exe.
#include "startup/Startup.h"

#include "common/System.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    HardenDllSearchPath();
    return RunSetup(instance);
}
