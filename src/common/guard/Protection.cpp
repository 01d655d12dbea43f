// src/common/guard/Protection.cpp: the security descriptor of what an elevated program
// creates for itself (its pinned folders and the decoder's file, the product's folders
// and installed files): only Administrators
// and SYSTEM may write, so that no process of the user who started it can change
// what it will copy or start.
#include "common/guard/Protection.h"

#include "common/Owned.h"
#include "common/Strings.h"

#include <sddl.h>

// TOKEN_INFORMATION_CLASS TokenElevation and its answer, from Windows Vista on.
#define TOKEN_ELEVATION_CLASS 20

static int TokenIsElevated()
{
    OwnedHandle token;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, token.Receive()) &&
        !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive()))
        return 0;
    DWORD elevated = 0;
    DWORD length = 0;
    BOOL known = GetTokenInformation(token.Get(), (TOKEN_INFORMATION_CLASS)TOKEN_ELEVATION_CLASS,
                                     &elevated, sizeof(elevated), &length);
    // Before Vista there is no elevation: the membership alone decides.
    return known ? elevated != 0 : 1;
}

int ProcessRunsElevated()
{
    SID_IDENTIFIER_AUTHORITY authority = {SECURITY_NT_AUTHORITY};
    BOOL member = FALSE;
    {
        OwnedSid administrators;
        if (!AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                      DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                      administrators.Receive()))
            return 0;
        // A filtered (non-elevated) token holds Administrators for denial only.
        if (!CheckTokenMembership(NULL, administrators.Get(), &member))
            member = FALSE;
    }
    return member && TokenIsElevated();
}

// The string form of the process user's SID, for an OwnedLocal to free.
static wchar_t* UserSidString()
{
    OwnedHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive()))
        return NULL;
    DWORD buffer[128];
    DWORD length = 0;
    wchar_t* text = NULL;
    if (GetTokenInformation(token.Get(), TokenUser, buffer, sizeof(buffer), &length))
    {
        TOKEN_USER* user = (TOKEN_USER*)buffer;
        if (!ConvertSidToStringSidW(user->User.Sid, &text))
            text = NULL;
    }
    return text;
}

// Owner Administrators, so that the user cannot rewrite the DACL as its owner;
// protected, so that nothing of the parent's inheritable grants flows in. `reader`
// (a SID string) may read and execute.
static int BuildProtection(int forFolder, const wchar_t* reader, SECURITY_ATTRIBUTES* storage)
{
    const wchar_t* inherit = forFolder ? L"OICI" : L"";
    wchar_t sddl[512];
    int ok = CopyBounded(sddl, 512, L"O:BAD:PAI(A;") && AppendBounded(sddl, 512, inherit) &&
             AppendBounded(sddl, 512, L";FRFX;;;") && AppendBounded(sddl, 512, reader) &&
             AppendBounded(sddl, 512, L")(A;") && AppendBounded(sddl, 512, inherit) &&
             AppendBounded(sddl, 512, L";FA;;;BA)(A;") && AppendBounded(sddl, 512, inherit) &&
             AppendBounded(sddl, 512, L";FA;;;SY)");
    storage->nLength = sizeof(*storage);
    storage->bInheritHandle = FALSE;
    storage->lpSecurityDescriptor = NULL;
    return ok && ConvertStringSecurityDescriptorToSecurityDescriptorW(
                     sddl, SDDL_REVISION_1, &storage->lpSecurityDescriptor, NULL);
}

static int BuildOwnProtection(int forFolder, int forEveryUser, SECURITY_ATTRIBUTES* storage)
{
    // What is installed is every user's to run; a work folder only its user's to read.
    if (forEveryUser)
        return BuildProtection(forFolder, L"BU", storage);
    OwnedLocal sidText(UserSidString());
    const wchar_t* sid = static_cast<const wchar_t*>(sidText.Get());
    return sid != NULL && BuildProtection(forFolder, sid, storage);
}

int AcquireProtection(int forFolder, SECURITY_ATTRIBUTES* storage, SECURITY_ATTRIBUTES** use)
{
    return AcquireProtectionFor(forFolder, 0, storage, use);
}

int AcquireProtectionFor(int forFolder, int forEveryUser, SECURITY_ATTRIBUTES* storage,
                         SECURITY_ATTRIBUTES** use)
{
    storage->lpSecurityDescriptor = NULL;
    *use = NULL;
    if (!ProcessRunsElevated())
        return 1;
    if (!BuildOwnProtection(forFolder, forEveryUser, storage))
        return 0;
    *use = storage;
    return 1;
}

void ReleaseProtection(SECURITY_ATTRIBUTES* storage)
{
    // Freed on return; the storage holds nothing from here on.
    OwnedLocal descriptor(storage->lpSecurityDescriptor);
    storage->lpSecurityDescriptor = NULL;
}
