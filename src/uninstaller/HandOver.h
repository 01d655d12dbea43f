// src/uninstaller/HandOver.h: the installed phase handing the removal over to a copy of
// the program in a folder of its own, and the copy's side of it.
#pragma once

#include <windows.h>

#include "uninstaller/CommandLine.h"
#include "uninstaller/Result.h"

// Copies this program into a fresh folder of its own, held for the whole run, starts
// the copy with the same fields and the hand-over field, lets go of the run lock for the
// copy to take and waits for it. Nonzero when the copy ran; `result` then says how it
// ended (the copy ends this process with its exit code, so this only returns when the
// copy died first). Without a copy `result` is left as it was.
int HandOverToCopy(const UninstallRequest* request, const wchar_t* ownPath, RemovalResult* result);
// In the copy, first: pins its own folder for the rest of its run, as the installed
// process does until it is ended.
void HoldOwnFolder(const wchar_t* ownPath);
// In the copy (RemoveProduct): ends the installed process with the exit code and waits
// for it (bounded).
void EndInstalledPhase(UninstallRequest* request, int exitCode);
// In the copy (RemoveProduct, last): its own file and folder go at the next restart
// where the system cannot remove them at once.
void ScheduleOwnRemoval(const wchar_t* ownPath);
