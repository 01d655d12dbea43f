// src/common/RunLock.cpp: one installation or removal of the product at a time, on the
// whole machine. The lock is a mutex in the Global namespace: what a setup or a removal
// changes (Program Files, the uninstall entry, the restart list) is shared by every
// session, so a run in another user's session is as much in the way as one in this.
#include "common/Product.h"

#include "common/Owned.h"

// Held from TakeRunLock until ReleaseRunLock or the process's end; a plain handle, so
// that no destructor of a static runs at exit.
static HANDLE RunLock = NULL;

int TakeRunLock(DWORD wait)
{
    if (RunLock != NULL)
        return 1;
    OwnedHandle mutex(CreateMutexW(NULL, FALSE, RunLockName));
    // A name this process may not open, or held by an object of another kind: whoever
    // holds it may be a run all the same, so this one does not go ahead.
    if (!mutex.IsHeld())
        return 0;
    DWORD waited = WaitForSingleObject(mutex.Get(), wait);
    // Abandoned: a run that was ended by force; its leftovers are this run's to sweep.
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED)
        return 0;
    RunLock = mutex.Release();
    return 1;
}

void ReleaseRunLock()
{
    if (RunLock == NULL)
        return;
    OwnedHandle lock(RunLock);
    RunLock = NULL;
    ReleaseMutex(lock.Get());
}
