// tests/harness/PlantedSecurity.h: a GetSecurityInfo that answers for one folder with a
// descriptor the test chooses, and for the Windows folder with one owned by SYSTEM (so
// that owners count): what a system that keeps descriptors would answer. A test hooks
// the program's import of GetSecurityInfo with PlantedSecurityInfo.
#pragma once

#include <windows.h>
#include <aclapi.h>

#include <string>

namespace planted
{

typedef DWORD(WINAPI* GetSecurityInfoFunction)(HANDLE, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID*,
                                               PSID*, PACL*, PACL*, PSECURITY_DESCRIPTOR*);

struct Descriptors
{
    std::wstring folder; // answered with `sddl`
    std::wstring sddl;
    GetSecurityInfoFunction original = NULL; // answers every other object
};
extern Descriptors Planted;

DWORD WINAPI PlantedSecurityInfo(HANDLE handle, SE_OBJECT_TYPE type, SECURITY_INFORMATION which,
                                 PSID* owner, PSID* group, PACL* dacl, PACL* sacl,
                                 PSECURITY_DESCRIPTOR* descriptor);

} // namespace planted
