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
// The same, where `forEveryUser` nonzero lets Users (every user of the machine) read and
// execute instead of this process's user alone: the product's folders and files.
int AcquireProtectionFor(int forFolder, int forEveryUser, SECURITY_ATTRIBUTES* storage,
                         SECURITY_ATTRIBUTES** use);
void ReleaseProtection(SECURITY_ATTRIBUTES* storage);

// The same descriptor, freed when it goes out of scope; Use() is NULL when not elevated.
class HeldProtection
{
  public:
    HeldProtection() : use(NULL)
    {
        storage.nLength = sizeof(storage);
        storage.lpSecurityDescriptor = NULL;
        storage.bInheritHandle = FALSE;
    }
    ~HeldProtection()
    {
        Release();
    }
    HeldProtection(const HeldProtection&) = delete;
    HeldProtection& operator=(const HeldProtection&) = delete;

    int Acquire(int forFolder, int forEveryUser = 0)
    {
        Release();
        return AcquireProtectionFor(forFolder, forEveryUser, &storage, &use);
    }
    SECURITY_ATTRIBUTES* Use() const
    {
        return use;
    }
    void Release()
    {
        ReleaseProtection(&storage);
        use = NULL;
    }

  private:
    SECURITY_ATTRIBUTES storage;
    SECURITY_ATTRIBUTES* use;
};
