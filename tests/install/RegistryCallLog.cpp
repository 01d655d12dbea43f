// Counting stand-ins for the registry functions.
#include "RegistryCallLog.h"

#include <string.h>

// Replaces three advapi32 registry functions with wrappers that append a record to Calls, then
// either refuse the call or pass it to the real function through the matching hook's Original().
// The hooks belong to a RegistryCallLog, while the wrappers are plain functions, so they reach the
// hooks through file-level pointers that the constructor fills. The log and the refusal settings
// are shared globals, so one RegistryCallLog should be alive at a time.
std::vector<RegistryCall> Calls;
LONG RefuseCreate = ERROR_SUCCESS;
std::wstring RefusedValue;
static ImportHook* CreateHook = NULL;
static ImportHook* SetHook = NULL;
static ImportHook* CloseHook = NULL;

typedef LONG(WINAPI* CreateKeyFunction)(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM,
                                        LPSECURITY_ATTRIBUTES, PHKEY, LPDWORD);
typedef LONG(WINAPI* SetValueFunction)(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD);
typedef LONG(WINAPI* CloseKeyFunction)(HKEY);

static LONG WINAPI CountedCreate(HKEY root, LPCWSTR subkey, DWORD reserved, LPWSTR keyClass,
                                 DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES security,
                                 PHKEY result, LPDWORD disposition)
{
    // Logged before the refusal check, so a refused create still counts, with its created key left
    // NULL.
    Calls.push_back({"create", root, subkey, reserved, options, access, 0, 0, 0, NULL});
    if (RefuseCreate != ERROR_SUCCESS)
        return RefuseCreate;
    LONG status = ((CreateKeyFunction)CreateHook->Original())(
        root, subkey, reserved, keyClass, options, access, security, result, disposition);
    if (status == ERROR_SUCCESS)
        Calls.back().created = *result;
    return status;
}

static LONG WINAPI CountedSet(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data,
                              DWORD bytes)
{
    DWORD number = 0;
    // Only a four-byte REG_DWORD is decoded; for other types or sizes the record's number stays 0.
    if (type == REG_DWORD && bytes == 4)
        memcpy(&number, data, 4);
    Calls.push_back({"set", key, name ? name : L"", reserved, 0, 0, type, bytes, number, NULL});
    if (RefusedValue == (name ? name : L""))
        return ERROR_ACCESS_DENIED;
    return ((SetValueFunction)SetHook->Original())(key, name, reserved, type, data, bytes);
}

static LONG WINAPI CountedClose(HKEY key)
{
    Calls.push_back({"close", key, L"", 0, 0, 0, 0, 0, 0, NULL});
    return ((CloseKeyFunction)CloseHook->Original())(key);
}

RegistryCallLog::RegistryCallLog()
    : create("advapi32.dll", "RegCreateKeyExW", (void*)CountedCreate),
      set("advapi32.dll", "RegSetValueExW", (void*)CountedSet),
      close("advapi32.dll", "RegCloseKey", (void*)CountedClose)
{
    CreateHook = &create;
    SetHook = &set;
    CloseHook = &close;
    Calls.clear();
    RefuseCreate = ERROR_SUCCESS;
    RefusedValue.clear();
}

RegistryCallLog::~RegistryCallLog()
{
    // Refusals end with the object so they can't reach the next test; Calls is kept until the next
    // constructor clears it.
    RefuseCreate = ERROR_SUCCESS;
    RefusedValue.clear();
}

bool RegistryCallLog::Installed() const
{
    return create.Installed() && set.Installed() && close.Installed();
}

int RegistryCallLog::Count(const char* function) const
{
    int count = 0;
    for (const RegistryCall& call : Calls)
        count += call.function == function;
    return count;
}
