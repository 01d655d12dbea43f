// tests/e2e/Machine.cpp: see Machine.h.
#include "e2e/Machine.h"

#include <shlobj.h>
#include <objbase.h>

#include "common/Owned.h"
#include "e2e/Texts.h"
#include "harness/Driver.h"
#include "harness/Identity.h"
#include "harness/Links.h"
#include "corvane_identity.h"

namespace e2e
{

// Answers the tests' questions about the machine: where the folders, shortcuts and registry keys
// of an installation belong, what is left in the temporary folders, and whether the product's
// mutex name is taken. The path functions build on one another, from ShellFolder through
// MakerFolder to InstallFolder. NothingRegistered and NothingInstalled both report what LeftOvers
// finds, and the second also looks for the maker's folder. The functions that occupy the mutex
// name pass the handle to the caller, who must keep it open for as long as the name is to stay
// taken.
const wchar_t* SettingsKeyPath()
{
    return identity::SettingsKey().c_str();
}

const wchar_t* UninstallKeyPath()
{
    return identity::UninstallEntryPath().c_str();
}

std::wstring ShellFolder(int csidl)
{
    wchar_t path[MAX_PATH] = L"";
    if (FAILED(SHGetFolderPathW(NULL, csidl, NULL, SHGFP_TYPE_CURRENT, path)))
        return L"";
    return path;
}

std::wstring MakerFolder()
{
    return ShellFolder(CSIDL_PROGRAM_FILES) + L"\\" + identity::Maker();
}

std::wstring InstallFolder()
{
    return MakerFolder() + L"\\" + identity::FolderName();
}

std::wstring ShortcutPath(int csidl)
{
    return ShellFolder(csidl) + L"\\" + expected::SetupTitle() + L".lnk";
}

std::wstring ShortcutTarget(const std::wstring& linkPath)
{
    return links::ReadShortcut(linkPath);
}

// CSIDL_FLAG_CREATE has the system create a missing folder, which ShellFolder does not ask for.
// The desktop is not tried when the programs folder fails.
bool MakeUserShellFolders()
{
    wchar_t path[MAX_PATH];
    return SUCCEEDED(SHGetFolderPathW(NULL, CSIDL_PROGRAMS | CSIDL_FLAG_CREATE, NULL,
                                      SHGFP_TYPE_CURRENT, path)) &&
           SUCCEEDED(SHGetFolderPathW(NULL, CSIDL_DESKTOP | CSIDL_FLAG_CREATE, NULL,
                                      SHGFP_TYPE_CURRENT, path));
}

std::wstring NativeProgramFilesFolder()
{
    if (!RunsOn64BitWindows())
        return L"";
    // Windows sets this variable to the 64-bit Program Files folder for 32-bit programs too,
    // whereas CSIDL_PROGRAM_FILES gives them the (x86) one.
    return driver::Environment(L"ProgramW6432");
}

HANDLE CreateUnopenableProductMutex()
{
    static ACL acl;
    static SECURITY_DESCRIPTOR descriptor;
    // An ACL with room for its header alone has no entries, and a list that is present but empty
    // grants access to nobody. Without any list everyone would have access, hence the TRUE for
    // present.
    if (!InitializeAcl(&acl, sizeof(acl), ACL_REVISION) ||
        !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor, TRUE, &acl, FALSE))
        return NULL;
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), &descriptor, FALSE};
    OwnedHandle mutex(CreateMutexW(&attributes, TRUE, L"Corvane_Mutex"));
    if (!mutex.IsHeld())
        return NULL;
    // Calibration: nobody, this process included, may open it now.
    OwnedHandle again(CreateMutexW(NULL, TRUE, L"Corvane_Mutex"));
    // CreateMutexW opens a mutex that already exists, so here it must fail with access denied. Any
    // other outcome means the name is not closed to others, and the caller gets NULL.
    if (again.IsHeld() || GetLastError() != ERROR_ACCESS_DENIED)
        return NULL;
    return mutex.Release();
}

// True only if the mutex can be opened for SYNCHRONIZE, so one from CreateUnopenableProductMutex
// counts as absent here. The handle is closed on return, so asking does not keep the mutex alive.
bool ProductMutexExists(void*)
{
    OwnedHandle mutex(OpenMutexW(SYNCHRONIZE, FALSE, L"Corvane_Mutex"));
    return mutex.IsHeld();
}

bool StartUnixProgram(const std::wstring& commandLine)
{
    // CreateProcessW may write into its command line, so it gets a copy that can be changed.
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');
    // A Unix program needs standard handles that Wine can give it as descriptors.
    SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), NULL, TRUE};
    OwnedHandle null(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0,
                                 NULL));
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = null.Get();
    PROCESS_INFORMATION info;
    // Zeroed so that the owners below receive NULL handles when the start fails.
    ZeroMemory(&info, sizeof(info));
    BOOL started =
        CreateProcessW(NULL, buffer.data(), NULL, NULL, TRUE, 0, NULL, NULL, &startup, &info);
    OwnedHandle thread(info.hThread), process(info.hProcess);
    return started != 0;
}

std::string UnixPathOf(const std::wstring& path)
{
    typedef char*(CDECL * UnixFileNameProc)(const wchar_t*);
    // Wine's kernel32 exports this function and Windows' own does not; there the lookup gives NULL
    // and the result is an empty string.
    UnixFileNameProc unixFileName = reinterpret_cast<UnixFileNameProc>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    // The name is a block of the process heap that is the caller's to free.
    OwnedHeapBlock name(unixFileName != NULL ? unixFileName(path.c_str()) : NULL);
    if (!name.IsHeld())
        return "";
    return static_cast<const char*>(name.Get());
}

namespace
{
HANDLE CreateNamedEvent(const wchar_t* name)
{
    return CreateEventW(NULL, TRUE, FALSE, name);
}
HANDLE CreateNamedSemaphore(const wchar_t* name)
{
    return CreateSemaphoreW(NULL, 1, 1, name);
}
HANDLE CreateNamedTimer(const wchar_t* name)
{
    return CreateWaitableTimerW(NULL, TRUE, name);
}
HANDLE CreateNamedMapping(const wchar_t* name)
{
    // INVALID_HANDLE_VALUE backs the mapping with the paging file, so no file on disk is needed.
    return CreateFileMappingW(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, 4096, name);
}
} // namespace

const NameHolder MutexNameHolders[] = {
    {"an event", CreateNamedEvent},
    {"a semaphore", CreateNamedSemaphore},
    {"a waitable timer", CreateNamedTimer},
    {"a file mapping", CreateNamedMapping},
};
const size_t MutexNameHolderCount = sizeof MutexNameHolders / sizeof MutexNameHolders[0];

// Mutexes share one namespace with events, semaphores, timers and mappings, so CreateMutexW fails
// while an object of another kind has the name. The attempt below proves it: if a mutex is
// obtained after all, the result is NULL.
HANDLE HoldMutexName(const NameHolder& holder)
{
    OwnedHandle held(holder.create(L"Corvane_Mutex"));
    if (!held.IsHeld())
        return NULL;
    OwnedHandle mutex(CreateMutexW(NULL, FALSE, L"Corvane_Mutex"));
    if (mutex.IsHeld())
        return NULL;
    return held.Release();
}

std::wstring ProgramTempPath()
{
    return driver::ProgramTempFolder() + L"\\";
}

std::vector<std::wstring> TempEntriesOfSetup()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::vector<std::wstring> found;
    // Both paths end in a backslash, so a name can be appended directly.
    for (const std::wstring& folder : {std::wstring(temp), ProgramTempPath()})
    {
        for (const std::wstring& name : driver::ListFolder(folder))
        {
            // Seven is the prefix's three characters plus the suffix's four, so the two cannot
            // overlap. CVN1A2B.tmp passes, as case is ignored; cvn.tmp is the shortest name that
            // does.
            if (name.size() >= 7 &&
                CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, name.c_str(), 3, L"cvn", 3) ==
                    CSTR_EQUAL &&
                CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, name.c_str() + name.size() - 4, 4,
                               L".tmp", 4) == CSTR_EQUAL)
                found.push_back(folder + name);
        }
    }
    return found;
}

std::vector<std::wstring> WorkFolders()
{
    std::vector<std::wstring> folders;
    for (const std::wstring& path : TempEntriesOfSetup())
    {
        DWORD attributes = GetFileAttributesW(path.c_str());
        // An entry may vanish between the listing and this call. INVALID_FILE_ATTRIBUTES has every
        // bit set, the directory bit included, so it is ruled out first.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            folders.push_back(path);
    }
    return folders;
}

bool KeyExists(HKEY root, const std::wstring& path, REGSAM view)
{
    OwnedKey key;
    return RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, key.Receive()) == ERROR_SUCCESS;
}

// The map is emptied first, so false comes with no values. A key that exists but holds no values
// gives true and an empty map.
bool ReadKey(HKEY root, const std::wstring& path, RegistryValues& values, REGSAM view)
{
    values.clear();
    OwnedKey key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, key.Receive()) != ERROR_SUCCESS)
        return false;
    for (DWORD index = 0;; ++index)
    {
        wchar_t name[256];
        // Both sizes are set anew in each round, because RegEnumValueW replaces them with the
        // lengths it found.
        DWORD nameLength = 256;
        DWORD type = 0;
        BYTE data[8192];
        DWORD size = sizeof(data);
        if (RegEnumValueW(key.Get(), index, name, &nameLength, NULL, &type, data, &size) !=
            ERROR_SUCCESS)
            break;
        values[name] = RegistryValue{type, std::vector<BYTE>(data, data + size)};
    }
    return true;
}

// Opens the key without creating it, so a missing key gives false.
bool WriteString(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& text)
{
    OwnedKey key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_SET_VALUE, key.Receive()) != ERROR_SUCCESS)
        return false;
    // The size is in bytes and includes the terminating null: "abc" is written as (3 + 1) * 2 = 8
    // bytes.
    LONG result =
        RegSetValueExW(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    return result == ERROR_SUCCESS;
}

namespace
{
// Each finding adds its own line, so an empty string means that nothing was found.
std::string LeftOvers()
{
    std::string found;
    for (int csidl : {CSIDL_PROGRAMS, CSIDL_DESKTOP})
    {
        if (driver::FileExists(ShortcutPath(csidl)))
            found += "\n  the shortcut " + driver::Narrow(ShortcutPath(csidl));
    }
    if (KeyExists(HKEY_CURRENT_USER, SettingsKeyPath()))
        found += "\n  the settings key HKCU\\" + driver::Narrow(SettingsKeyPath());
    if (KeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath()))
        found += "\n  the uninstall key HKLM\\" + driver::Narrow(UninstallKeyPath());
    if (RunsOn64BitWindows() && KeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath(), KEY_WOW64_64KEY))
        found += "\n  the uninstall key in the 64-bit registry view";
    for (const std::wstring& entry : TempEntriesOfSetup())
        found += "\n  the temporary entry " + driver::Narrow(entry);
    return found;
}
} // namespace

::testing::AssertionResult NothingRegistered()
{
    std::string found = LeftOvers();
    if (found.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "left behind:" << found;
}

::testing::AssertionResult NothingInstalled()
{
    std::string found = LeftOvers();
    if (driver::FileExists(MakerFolder()))
        found += "\n  " + driver::Narrow(MakerFolder());
    if (found.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "left behind:" << found;
}

} // namespace e2e
