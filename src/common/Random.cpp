// src/common/Random.cpp: random bytes from the system's own source, for names that
// nobody may foresee.
#include "common/Common.h"

#include <wincrypt.h>

// RtlGenRandom, exported by advapi32 under this name from Windows XP on.
typedef BOOLEAN(WINAPI* RtlGenRandomProc)(void*, ULONG);

int FillRandom(void* out, ULONG size)
{
    RtlGenRandomProc genRandom = reinterpret_cast<RtlGenRandomProc>(
        reinterpret_cast<void*>(SystemProcedure(L"advapi32.dll", "SystemFunction036")));
    if (genRandom != NULL)
        return genRandom(out, size) != FALSE;
    // Windows 2000: the same generator through the base provider.
    HCRYPTPROV provider = 0;
    if (!CryptAcquireContextW(&provider, NULL, NULL, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
        return 0;
    int filled = CryptGenRandom(provider, size, static_cast<BYTE*>(out)) != FALSE;
    CryptReleaseContext(provider, 0);
    return filled;
}
