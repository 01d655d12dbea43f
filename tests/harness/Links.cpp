// tests/harness/Links.cpp: see Links.h.
#include "harness/Links.h"

#include <sddl.h>

#include <vector>

#include "harness/Driver.h"

namespace links
{
namespace
{

// The user's hive in the registry's own namespace: \Registry\User\<SID>.
std::wstring UserHiveName()
{
    HANDLE token = NULL;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return L"";
    BYTE buffer[256];
    DWORD size = 0;
    std::wstring name;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &size))
    {
        wchar_t* sid = NULL;
        if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid))
        {
            name = std::wstring(L"\\Registry\\User\\") + sid;
            LocalFree(sid);
        }
    }
    CloseHandle(token);
    return name;
}

} // namespace

bool CreateUserRegistryLink(const std::wstring& linkPath, const std::wstring& targetPath)
{
    HKEY key = NULL;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, targetPath.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL,
                        &key, NULL) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    std::wstring target = UserHiveName() + L"\\" + targetPath;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, linkPath.c_str(), 0, NULL,
                        REG_OPTION_CREATE_LINK | REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, NULL,
                        &key, NULL) != ERROR_SUCCESS)
        return false;
    LONG set = RegSetValueExW(key, L"SymbolicLinkValue", 0, REG_LINK,
                              reinterpret_cast<const BYTE*>(target.c_str()),
                              static_cast<DWORD>(target.size() * sizeof(wchar_t)));
    RegCloseKey(key);
    return set == ERROR_SUCCESS && IsUserRegistryLink(linkPath);
}

bool IsUserRegistryLink(const std::wstring& path)
{
    HKEY key = NULL;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), REG_OPTION_OPEN_LINK, KEY_QUERY_VALUE,
                      &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD size = 0;
    LONG result = RegQueryValueExW(key, L"SymbolicLinkValue", NULL, &type, NULL, &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS && type == REG_LINK;
}

void DeleteUserRegistryLink(const std::wstring& path)
{
    typedef LONG(WINAPI * DeleteKey)(HANDLE);
    DeleteKey deleteKey = reinterpret_cast<DeleteKey>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtDeleteKey")));
    HKEY key = NULL;
    if (deleteKey == NULL || RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), REG_OPTION_OPEN_LINK,
                                           DELETE | KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return;
    deleteKey(key);
    RegCloseKey(key);
}

bool CreateUnixSymlink(const std::wstring& targetPath, const std::wstring& linkPath)
{
    typedef char*(CDECL * UnixName)(LPCWSTR);
    UnixName unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (unixName == NULL)
        return false;
    char* target = unixName(targetPath.c_str());
    char* link = unixName(linkPath.c_str());
    std::wstring command;
    if (target != NULL && link != NULL)
        command = L"/bin/ln -s \"" + driver::Widen(target) + L"\" \"" + driver::Widen(link) + L"\"";
    if (target != NULL)
        HeapFree(GetProcessHeap(), 0, target);
    if (link != NULL)
        HeapFree(GetProcessHeap(), 0, link);
    if (command.empty())
        return false;
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process;
    std::vector<wchar_t> buffer(command.begin(), command.end());
    buffer.push_back(L'\0');
    if (!CreateProcessW(L"Z:\\bin\\ln", buffer.data(), NULL, NULL, FALSE, 0, NULL, NULL, &startup,
                        &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Wine's handle of a Unix program may end before the program does: wait until the
    // link is seen (listed, for one that leads nowhere).
    for (int round = 0; round < 500; ++round)
    {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW(linkPath.c_str(), &found);
        if (search != INVALID_HANDLE_VALUE)
        {
            FindClose(search);
            return true;
        }
        Sleep(10);
    }
    return false;
}

} // namespace links
