// tests/harness/PlantedSecurity.cpp: see PlantedSecurity.h.
#include "harness/PlantedSecurity.h"

#include <sddl.h>

namespace planted
{

Descriptors Planted;

namespace
{

// The path the system gives the handle ("\\?\C:\..."); empty where it cannot tell
// (GetFinalPathNameByHandleW is late-bound: Windows 2000 has none).
std::wstring FinalPathOf(HANDLE handle)
{
    typedef DWORD(WINAPI * FinalPathFunction)(HANDLE, LPWSTR, DWORD, DWORD);
    FinalPathFunction finalPath = reinterpret_cast<FinalPathFunction>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetFinalPathNameByHandleW")));
    wchar_t path[MAX_PATH];
    DWORD length = finalPath != NULL ? finalPath(handle, path, MAX_PATH, 0) : 0;
    return length > 0 && length < MAX_PATH ? std::wstring(path) : std::wstring();
}

} // namespace

DWORD WINAPI PlantedSecurityInfo(HANDLE handle, SE_OBJECT_TYPE type, SECURITY_INFORMATION which,
                                 PSID* owner, PSID* group, PACL* dacl, PACL* sacl,
                                 PSECURITY_DESCRIPTOR* descriptor)
{
    wchar_t windows[MAX_PATH];
    GetSystemWindowsDirectoryW(windows, MAX_PATH);
    std::wstring path = FinalPathOf(handle);
    const wchar_t* sddl = NULL;
    if (_wcsicmp(path.c_str(), (L"\\\\?\\" + std::wstring(windows)).c_str()) == 0)
        sddl = L"O:SYD:(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)";
    else if (_wcsicmp(path.c_str(), (L"\\\\?\\" + Planted.folder).c_str()) == 0)
        sddl = Planted.sddl.c_str();
    if (sddl == NULL)
        return Planted.original(handle, type, which, owner, group, dacl, sacl, descriptor);
    PSECURITY_DESCRIPTOR made = NULL;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &made, NULL))
        return GetLastError();
    BOOL present = FALSE, defaulted = FALSE;
    if (owner != NULL)
        GetSecurityDescriptorOwner(made, owner, &defaulted);
    if (dacl != NULL)
        GetSecurityDescriptorDacl(made, &present, dacl, &defaulted);
    if (group != NULL)
        *group = NULL;
    if (sacl != NULL)
        *sacl = NULL;
    // The caller frees it with LocalFree, as it frees the system's.
    *descriptor = made;
    return ERROR_SUCCESS;
}

} // namespace planted
