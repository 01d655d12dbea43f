// src/common/Random.cpp: random bytes from the system's own source, for names that
// nobody may foresee.
#include "common/System.h"

#include "common/LateBound.h"

#include <wincrypt.h>

int FillRandom(void* out, ULONG size)
{
    RtlGenRandomProc genRandom = LateRtlGenRandom();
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
