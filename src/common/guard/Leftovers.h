// src/common/guard/Leftovers.h: the work folders of runs that were ended by force (a
// crash, the task manager, a power cut), swept by the next run of either program.
#pragma once

#include <windows.h>

// Whether `name` is "<prefix><32 hexadecimal digits>.tmp", a name CreatePinnedFolder makes.
int IsPinnedFolderName(const wchar_t* name, const wchar_t* prefix);
// Whether `candidate` is of the kind of `reference`, the descriptor this system keeps for
// a folder made with the protection (owner Administrators, protected, only Administrators
// and SYSTEM may change it): the same owner, protected where the reference is, allowing
// entries only, and none granting a right that changes the object or what is in it to
// anyone who has no such right in the reference. Read rights may name anyone: the
// reference's name this run's user, a killed run's another.
int IsOwnKindOfDescriptor(PSECURITY_DESCRIPTOR candidate, PSECURITY_DESCRIPTOR reference);
// Removes, in the program's temporary place, every setup work folder ("cvn") and
// uninstaller copy folder ("cvu") that no running program holds: only one of that name,
// a folder and no reparse point, with a descriptor of the protected kind (as this system
// keeps it for a fresh folder made with it), holding plain files of that kind, each of
// one name, and nothing else. Anything else stays as it is. Elevated only (elsewhere the user can
// remove his own); the caller holds the run lock, so no run of this version is making
// one meanwhile. The number of folders removed.
int SweepLeftoverFolders();
