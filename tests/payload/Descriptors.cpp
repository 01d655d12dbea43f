// tests/payload/Descriptors.cpp: see Descriptors.h.
#include "Descriptors.h"

#include <gtest/gtest.h>

#include "common/Owned.h"

// Reads the security descriptor of a SECURITY_ATTRIBUTES into a DescriptorView and checks such a
// view against the expected protection. ReadDescriptor gets the SIDs of Administrators and SYSTEM
// from NewSid and the user's from the process token, then files each ACE's mask under one of the
// three or counts the ACE among the others. ExpectProtected needs only the view, which holds no
// pointers, so the descriptor may be gone by then.
static OwnedSid NewSid(DWORD first, DWORD second, BYTE count)
{
    SID_IDENTIFIER_AUTHORITY authority = {SECURITY_NT_AUTHORITY};
    OwnedSid sid;
    AllocateAndInitializeSid(&authority, count, first, second, 0, 0, 0, 0, 0, 0, sid.Receive());
    return sid;
}

DescriptorView ReadDescriptor(LPSECURITY_ATTRIBUTES attributes)
{
    DescriptorView view;
    // With no descriptor the view keeps present false, which is how a test sees that a creating
    // call asked for default security.
    if (attributes == NULL || attributes->lpSecurityDescriptor == NULL)
        return view;
    PSECURITY_DESCRIPTOR sd = attributes->lpSecurityDescriptor;
    view.present = true;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(sd, &control, &revision);
    view.protectedDacl = (control & SE_DACL_PROTECTED) != 0;

    OwnedSid admins = NewSid(SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 2);
    OwnedSid system = NewSid(SECURITY_LOCAL_SYSTEM_RID, 0, 1);
    OwnedHandle token;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive());
    DWORD buffer[128];
    DWORD length = 0;
    GetTokenInformation(token.Get(), TokenUser, buffer, sizeof(buffer), &length);
    token.Reset(NULL);
    // This SID lies inside buffer, not in the token, so it stays usable after the token is closed.
    PSID user = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;

    PSID owner = NULL;
    BOOL defaulted = FALSE;
    if (GetSecurityDescriptorOwner(sd, &owner, &defaulted) && owner != NULL)
        view.ownerIsAdministrators = EqualSid(owner, admins.Get()) != 0;

    BOOL hasDacl = FALSE;
    PACL dacl = NULL;
    GetSecurityDescriptorDacl(sd, &hasDacl, &dacl, &defaulted);
    // A missing or NULL DACL gives no rounds: aces stays 0 and allInherit stays true, so
    // allInherit means something only together with the count.
    for (DWORD i = 0; hasDacl && dacl != NULL && i < dacl->AceCount; ++i)
    {
        void* ace = NULL;
        if (!GetAce(dacl, i, &ace))
            continue;
        ACE_HEADER* header = static_cast<ACE_HEADER*>(ace);
        ++view.aces;
        const BYTE inherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
        // Both flags are needed for allInherit, either one for anyInherit. An ACE with
        // OBJECT_INHERIT_ACE alone gives false and true, which ExpectProtected accepts neither for
        // a folder nor for a file.
        view.allInherit = view.allInherit && (header->AceFlags & inherit) == inherit;
        view.anyInherit = view.anyInherit || (header->AceFlags & inherit) != 0;
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE)
        {
            ++view.others;
            continue;
        }
        ACCESS_ALLOWED_ACE* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        PSID sid = &allowed->SidStart;
        // The user is compared first, so a process running as SYSTEM would find that ACE's mask in
        // view.user and leave view.system 0. Masks of several ACEs for one SID are merged.
        if (EqualSid(sid, user))
            view.user |= allowed->Mask;
        else if (EqualSid(sid, admins.Get()))
            view.administrators |= allowed->Mask;
        else if (EqualSid(sid, system.Get()))
            view.system |= allowed->Mask;
        else
            ++view.others;
    }
    return view;
}

static const ACCESS_MASK WriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                                       FILE_WRITE_ATTRIBUTES | FILE_DELETE_CHILD | DELETE |
                                       WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

void ExpectProtected(const DescriptorView& view, bool folder)
{
    ASSERT_TRUE(view.present);
    EXPECT_TRUE(view.protectedDacl);
    EXPECT_TRUE(view.ownerIsAdministrators);
    EXPECT_EQ(3, view.aces);
    EXPECT_EQ(0, view.others);
    EXPECT_EQ(folder, view.allInherit);
    EXPECT_EQ(folder, view.anyInherit);
    EXPECT_EQ(static_cast<ACCESS_MASK>(FILE_ALL_ACCESS), view.administrators);
    EXPECT_EQ(static_cast<ACCESS_MASK>(FILE_ALL_ACCESS), view.system);
    EXPECT_EQ(static_cast<ACCESS_MASK>(FILE_GENERIC_READ | FILE_GENERIC_EXECUTE), view.user);
    EXPECT_EQ(0u, view.user & WriteRights);
}
