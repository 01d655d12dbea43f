// src/common/guard/Protection.h: whether this process is elevated, and the descriptor of
// what an elevated process makes for itself.
#pragma once

#include <windows.h>

// Whether this process runs with administrator rights in force: a member of
// Administrators whose token is elevated (where the system knows elevation).
int ProcessRunsElevated();
// When elevated, fills `storage` with a descriptor that lets only Administrators
// and SYSTEM write (the user may read and execute) and sets *use to it; when not
// elevated, *use is null (the default security). Returns 0 when an elevated
// process could not build its descriptor; the caller must then not go on.
int AcquireProtection(int forFolder, SECURITY_ATTRIBUTES* storage, SECURITY_ATTRIBUTES** use);
void ReleaseProtection(SECURITY_ATTRIBUTES* storage);
