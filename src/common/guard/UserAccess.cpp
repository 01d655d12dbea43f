// src/common/guard/UserAccess.cpp: what the user who started an elevated program could do in
// a place of theirs, asked of that user's own token. Elevated, the program could write
// or delete nearly anywhere; in the user's places it does only what the user could.
#include "common/guard/UserAccess.h"

#include "common/Owned.h"
#include "common/System.h"

#include <aclapi.h>

// Token information classes and elevation types of Vista on.
static const int TokenElevationTypeClass = 18;
static const int TokenLinkedTokenClass = 19;
static const DWORD ElevationTypeFull = 2;

int AcquireUserToken(HANDLE* token)
{
    *token = NULL;
    OwnedHandle own;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, own.Receive()))
        return 0;
    DWORD type = 0;
    DWORD size = 0;
    int result = 1;
    // 2000 and XP know no elevation type: the program runs as the user, as it does
    // where elevation is off (default) or not in force (limited).
    if (GetTokenInformation(own.Get(), (TOKEN_INFORMATION_CLASS)TokenElevationTypeClass, &type,
                            sizeof(type), &size) &&
        type == ElevationTypeFull)
    {
        HANDLE linked = NULL;
        // Without the privilege to act as the system this is an identification
        // token, which is all AccessCheck needs.
        if (GetTokenInformation(own.Get(), (TOKEN_INFORMATION_CLASS)TokenLinkedTokenClass, &linked,
                                sizeof(linked), &size) &&
            linked != NULL)
            *token = linked;
        else
            result = 0; // elevated for a user whose own token cannot be had
    }
    return result;
}

int TokenMayAccess(HANDLE token, PSECURITY_DESCRIPTOR descriptor, DWORD access)
{
    GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                               FILE_ALL_ACCESS};
    // Large enough for the privileges an access check can use (backup, restore,
    // security, take ownership).
    union
    {
        PRIVILEGE_SET set;
        BYTE bytes[sizeof(PRIVILEGE_SET) + 8 * sizeof(LUID_AND_ATTRIBUTES)];
    } privileges;
    DWORD privilegesSize = sizeof(privileges);
    DWORD granted = 0;
    BOOL allowed = FALSE;
    MapGenericMask(&access, &mapping);
    return AccessCheck(descriptor, token, access, &mapping, &privileges.set, &privilegesSize,
                       &granted, &allowed) &&
           allowed && (granted & access) == access;
}

int TokenMayDeleteEntry(HANDLE token, PSECURITY_DESCRIPTOR file, PSECURITY_DESCRIPTOR folder)
{
    // As the file system decides: delete access on the file itself, or the right to
    // delete children of its folder.
    return (file != NULL && TokenMayAccess(token, file, DELETE)) ||
           (folder != NULL && TokenMayAccess(token, folder, FILE_DELETE_CHILD));
}

// The descriptor of the object behind `handle` (opened with READ_CONTROL): owner,
// group, access list and, where the system has them, the integrity label, as
// AccessCheck needs them: a label that forbids writing up (the user's token is of
// medium integrity, what an elevated program made is high) denies the user what the
// access list alone would allow. An OwnedLocal frees it.
static PSECURITY_DESCRIPTOR DescriptorOf(HANDLE handle)
{
    SECURITY_INFORMATION parts =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    // Vista on; READ_CONTROL reads it, and older systems know no such part.
    if (IsWindowsVersionAtLeast(6, 0))
        parts |= LABEL_SECURITY_INFORMATION;
    PSECURITY_DESCRIPTOR descriptor = NULL;
    if (GetSecurityInfo(handle, SE_FILE_OBJECT, parts, NULL, NULL, NULL, NULL, &descriptor) !=
        ERROR_SUCCESS)
        return NULL;
    return descriptor;
}

int UserMayAccess(HANDLE userToken, HANDLE object, DWORD access)
{
    if (userToken == NULL)
        return 1;
    OwnedLocal descriptor(DescriptorOf(object));
    return descriptor.IsHeld() && TokenMayAccess(userToken, descriptor.Get(), access);
}

int UserMayDelete(HANDLE userToken, HANDLE folder, HANDLE file)
{
    if (userToken == NULL)
        return 1;
    OwnedLocal fileDescriptor(DescriptorOf(file));
    OwnedLocal folderDescriptor(DescriptorOf(folder));
    return TokenMayDeleteEntry(userToken, fileDescriptor.Get(), folderDescriptor.Get());
}
