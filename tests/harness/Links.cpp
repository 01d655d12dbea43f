// tests/harness/Links.cpp: see Links.h.
#include "harness/Links.h"

#include <objbase.h>
#include <sddl.h>
#include <shlobj.h>

#include <vector>

#include "common/Owned.h"
#include "harness/Driver.h"

namespace links
{
namespace
{

// The user's hive in the registry's own namespace: \Registry\User\<SID>.
std::wstring UserHiveName()
{
    OwnedHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive()))
        return L"";
    // Room for the TOKEN_USER structure and the SID it points to, which the system places in the
    // same buffer.
    BYTE buffer[256];
    DWORD size = 0;
    std::wstring name;
    if (GetTokenInformation(token.Get(), TokenUser, buffer, sizeof(buffer), &size))
    {
        wchar_t* sid = NULL;
        if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid))
        {
            // ConvertSidToStringSidW allocates the string with LocalAlloc, so it must be released
            // to match.
            OwnedLocal held(sid);
            name = std::wstring(L"\\Registry\\User\\") + sid;
        }
    }
    return name;
}

} // namespace

bool CreateUserRegistryLink(const std::wstring& linkPath, const std::wstring& targetPath)
{
    OwnedKey key;
    // The target key is created first, or opened if it exists, so that the link does not lead
    // nowhere.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, targetPath.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL,
                        key.Receive(), NULL) != ERROR_SUCCESS)
        return false;
    // A registry link needs the full name in the registry's own namespace; a path relative to
    // HKEY_CURRENT_USER would not resolve.
    std::wstring target = UserHiveName() + L"\\" + targetPath;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, linkPath.c_str(), 0, NULL,
                        REG_OPTION_CREATE_LINK | REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, NULL,
                        key.Receive(), NULL) != ERROR_SUCCESS)
        return false;
    // The size leaves out the terminating null, because the link's target is stored without one.
    LONG set = RegSetValueExW(key.Get(), L"SymbolicLinkValue", 0, REG_LINK,
                              reinterpret_cast<const BYTE*>(target.c_str()),
                              static_cast<DWORD>(target.size() * sizeof(wchar_t)));
    key.Reset(NULL);
    // Reads the link back through a new handle, so success means that the key really is a link.
    return set == ERROR_SUCCESS && IsUserRegistryLink(linkPath);
}

bool IsUserRegistryLink(const std::wstring& path)
{
    OwnedKey key;
    // REG_OPTION_OPEN_LINK opens the link itself. Without it the system would follow the link, and
    // the value would be looked for in the target key.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), REG_OPTION_OPEN_LINK, KEY_QUERY_VALUE,
                      key.Receive()) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD size = 0;
    LONG result = RegQueryValueExW(key.Get(), L"SymbolicLinkValue", NULL, &type, NULL, &size);
    return result == ERROR_SUCCESS && type == REG_LINK;
}

void DeleteUserRegistryLink(const std::wstring& path)
{
    typedef LONG(WINAPI * DeleteKey)(HANDLE);
    DeleteKey deleteKey = reinterpret_cast<DeleteKey>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtDeleteKey")));
    // NtDeleteKey deletes the key its handle stands for, and the handle is opened on the link
    // itself, so the target key stays. If the function or the link is missing, nothing happens.
    OwnedKey key;
    if (deleteKey == NULL ||
        RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), REG_OPTION_OPEN_LINK,
                      DELETE | KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS)
        return;
    deleteKey(key.Get());
}

namespace
{

// Runs a Unix program on paths given as Windows paths, then waits until `done` holds
// (Wine's handle of a Unix program may end before the program does).
bool RunOnUnixPaths(const wchar_t* program, const std::wstring& options,
                    const std::vector<std::wstring>& paths, bool (*done)(const std::wstring&),
                    const std::wstring& watched)
{
    typedef char*(CDECL * UnixName)(LPCWSTR);
    UnixName unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    // Only Wine exports this function, so on Windows the callers get false and no program is
    // started.
    if (unixName == NULL)
        return false;
    std::wstring command = std::wstring(program) + L" " + options;
    for (const std::wstring& path : paths)
    {
        // Wine allocates the name on the process heap, and the caller has to free it.
        OwnedHeapBlock name(unixName(path.c_str()));
        if (!name.IsHeld())
            return false;
        // Each path is quoted so that spaces do not split it: the command becomes /bin/ln -s
        // "/a/target" "/a/link".
        command += L" \"" + driver::Widen(static_cast<const char*>(name.Get())) + L"\"";
    }
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process;
    std::vector<wchar_t> buffer(command.begin(), command.end());
    buffer.push_back(L'\0');
    // CreateProcessW needs a Windows path for the image, so "/bin/ln" becomes "Z:\bin\ln". The
    // command line keeps the Unix form.
    std::wstring image = std::wstring(L"Z:") + program;
    for (wchar_t& c : image)
        if (c == L'/')
            c = L'\\';
    if (!CreateProcessW(image.c_str(), buffer.data(), NULL, NULL, FALSE, 0, NULL, NULL, &startup,
                        &process))
        return false;
    OwnedHandle thread(process.hThread), started(process.hProcess);
    // Up to 500 checks 10 ms apart, about 5 seconds. The program's exit code is not looked at;
    // only the effect that `done` tests for counts, so a condition that already holds succeeds at
    // once.
    for (int round = 0; round < 500; ++round)
    {
        if (done(watched))
            return true;
        Sleep(10);
    }
    return false;
}

bool Listed(const std::wstring& path)
{
    WIN32_FIND_DATAW found;
    OwnedFind search(FindFirstFileW(path.c_str(), &found));
    return search.IsHeld();
}

bool Unlisted(const std::wstring& path)
{
    return !Listed(path);
}

} // namespace

bool CreateUnixSymlink(const std::wstring& targetPath, const std::wstring& linkPath)
{
    // ln takes the target first and the link second. The call succeeds once the link's name is
    // listed in its folder.
    return RunOnUnixPaths(L"/bin/ln", L"-s", {targetPath, linkPath}, Listed, linkPath);
}

bool RemoveUnixSymlink(const std::wstring& linkPath)
{
    // With -f a link that is already gone is no error, and its absence is just what Unlisted waits
    // for.
    return RunOnUnixPaths(L"/bin/rm", L"-f", {linkPath}, Unlisted, linkPath);
}

namespace
{

// Whether the file's owner, as the system shows it, is not this process's user.
bool OwnedByAnother(const std::wstring& path)
{
    BYTE descriptor[1024];
    DWORD size = 0;
    PSID owner = NULL;
    BOOL defaulted = FALSE;
    OwnedHandle token;
    BYTE user[256];
    // `owner` will point into `descriptor`, so that buffer must live until the comparison. Each
    // step needs the one before it; if one fails the answer is false and the caller goes on
    // polling.
    if (GetFileSecurityW(path.c_str(), OWNER_SECURITY_INFORMATION, descriptor, sizeof(descriptor),
                         &size) &&
        GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) && owner != NULL &&
        OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive()) &&
        GetTokenInformation(token.Get(), TokenUser, user, sizeof(user), &size))
        return !EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user)->User.Sid);
    return false;
}

} // namespace

bool GiveToNobody(const std::wstring& path)
{
    // Changing a file's owner needs root rights on Unix. Without them the owner stays the same and
    // this returns false when the polling runs out.
    return RunOnUnixPaths(L"/bin/chown", L"nobody", {path}, OwnedByAnother, path);
}

bool WriteShortcut(const std::wstring& linkPath, const std::wstring& target)
{
    // Declared before the COM pointers, so it is destroyed after them: they must be released while
    // COM is still initialised.
    ComApartment apartment;
    ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(link.Receive()))))
        return false;
    link.Get()->SetPath(target.c_str());
    ComPtr<IPersistFile> file;
    // The shell link object saves itself through its IPersistFile interface, so the target set
    // above goes into the file.
    if (FAILED(
            link.Get()->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Receive()))))
        return false;
    return SUCCEEDED(file.Get()->Save(linkPath.c_str(), TRUE));
}

std::wstring ReadShortcut(const std::wstring& linkPath)
{
    ComApartment apartment;
    ComPtr<IShellLinkW> link;
    ComPtr<IPersistFile> file;
    wchar_t path[MAX_PATH] = L"";
    // Stops at the first step that fails. GetPath is compared with S_OK because it answers S_FALSE
    // when the shortcut has no path, which FAILED would let through. SLGP_RAWPATH gives the path
    // as stored, with environment variables not expanded.
    if (FAILED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(link.Receive()))) ||
        FAILED(link.Get()->QueryInterface(IID_IPersistFile,
                                          reinterpret_cast<void**>(file.Receive()))) ||
        FAILED(file.Get()->Load(linkPath.c_str(), STGM_READ)) ||
        link.Get()->GetPath(path, MAX_PATH, NULL, SLGP_RAWPATH) != S_OK)
        return L"";
    return path;
}

} // namespace links
