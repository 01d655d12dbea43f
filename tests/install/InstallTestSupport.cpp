// Shared helpers of the installation tests.
#include "InstallTestSupport.h"

#include "common/Owned.h"
#include "harness/Links.h"
#include "install/Install.h"
#include "payload/Payload.h"
#include "startup/SetupState.h"

#include <objbase.h>
#include <process.h>
#include <shlobj.h>
#include <wchar.h>
#include "corvane_identity.h"

const wchar_t SettingsKeyPath[] = L"Software\\tolva\\Corvane";
ResultLog Results;

std::wstring ShellFolder(int csidl)
{
    wchar_t path[MAX_PATH] = L"";
    SHGetFolderPathW(NULL, csidl, NULL, SHGFP_TYPE_CURRENT, path);
    return path;
}

std::wstring MakerFolderPath()
{
    return ShellFolder(CSIDL_PROGRAM_FILES) + L"\\TOLVA";
}

std::wstring InstallFolderPath()
{
    return MakerFolderPath() + L"\\Corvane" CORVANE_VERSION_TAG_W;
}

std::wstring InstalledFile(const wchar_t* name)
{
    return InstallFolderPath() + L"\\" + name;
}

std::wstring LinkPath(int csidl)
{
    return ShellFolder(csidl) + L"\\" + SetupTitle + L".lnk";
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ReadFileBytes(const std::wstring& path)
{
    std::string bytes;
    OwnedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 NULL, OPEN_EXISTING, 0, NULL));
    if (!file.IsHeld())
        return "<missing>";
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file.Get(), buffer, sizeof buffer, &got, NULL) && got > 0)
        bytes.append(buffer, got);
    return bytes;
}

std::wstring FreshScratchFolder(const wchar_t* name)
{
    wchar_t temp[MAX_PATH] = L"";
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + name;
    driver::RemoveTree(folder);
    CreateDirectoryW(folder.c_str(), NULL);
    return folder;
}

std::string PayloadContent(int index, int round)
{
    // Sizes differ per item so the installed-size sum is not a multiple of 1024.
    std::string content =
        "round " + std::to_string(round) + " item " + std::to_string(index) + "\n";
    content.append(700 * (index + 1) + 300 * round, (char)('a' + index));
    return content;
}

unsigned PrepareWorkFolder(int round, int skip)
{
    std::wstring folder = FreshScratchFolder(L"cvnwork");
    unsigned total = 0;
    for (int i = 0; PayloadFileNames[i] != NULL; ++i)
    {
        if (i == skip)
            continue;
        std::string content = PayloadContent(i, round);
        driver::WriteWholeFile(folder + L"\\" + PayloadFileNames[i], content);
        total += (unsigned)content.size();
    }
    wcscpy_s(WorkFolder, PATH_CHARS, folder.c_str());
    return total;
}

void DeleteRegistryTree(HKEY root, const wchar_t* path)
{
    OwnedKey key;
    if (RegOpenKeyExW(root, path, 0, KEY_ALL_ACCESS, key.Receive()) == ERROR_SUCCESS)
    {
        wchar_t child[256];
        DWORD length = 256;
        while (RegEnumKeyExW(key.Get(), 0, child, &length, NULL, NULL, NULL, NULL) == ERROR_SUCCESS)
        {
            std::wstring childPath = std::wstring(path) + L"\\" + child;
            DeleteRegistryTree(root, childPath.c_str());
            length = 256;
        }
        key.Reset(NULL);
    }
    RegDeleteKeyW(root, path);
}

void RemoveInstallation()
{
    driver::RemoveTree(MakerFolderPath());
    driver::RemoveTree(LinkPath(CSIDL_PROGRAMS));
    driver::RemoveTree(LinkPath(CSIDL_DESKTOP));
    DeleteRegistryTree(HKEY_CURRENT_USER, L"Software\\tolva");
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, UninstallKeyPath);
}

static LRESULT CALLBACK ResultWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INSTALL_SUCCEEDED || message == WM_INSTALL_FAILED)
    {
        Results.messages.push_back(message);
        Results.arrivals.push_back(SystemTimeNow());
        Results.wParams.push_back(wParam);
        Results.lParams.push_back(lParam);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateResultWindow()
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = ResultWindowProc;
    windowClass.hInstance = GetModuleHandleW(NULL);
    windowClass.lpszClassName = L"CorvaneTestResult";
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, L"CorvaneTestResult", L"", WS_POPUP, 0, 0, 10, 10, NULL, NULL,
                           GetModuleHandleW(NULL), NULL);
}

void PrepareSetupState(int round)
{
    // A Windows profile has both folders; Wine makes a new user's only on demand.
    const int shellFolders[] = {CSIDL_PROGRAMS, CSIDL_DESKTOP};
    for (int folder : shellFolders)
    {
        wchar_t path[MAX_PATH];
        SHGetFolderPathW(NULL, folder | CSIDL_FLAG_CREATE, NULL, SHGFP_TYPE_CURRENT, path);
    }
    ComposeSetupTitle();
    PrepareWorkFolder(round);
    if (WizardWindow == NULL)
        WizardWindow = CreateResultWindow();
    Results = ResultLog();
}

ULONGLONG SystemTimeNow()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return ((ULONGLONG)now.dwHighDateTime << 32) | now.dwLowDateTime;
}

static void PumpPending()
{
    MSG message;
    while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

DWORD RunWorkerAndWait()
{
    OwnedHandle thread((HANDLE)_beginthreadex(NULL, 0, InstallWorker, NULL, 0, NULL));
    if (!thread.IsHeld())
        return 0xDEAD;
    // The worker's SendMessageW is answered while this thread waits here.
    HANDLE waited = thread.Get();
    while (MsgWaitForMultipleObjects(1, &waited, FALSE, 60000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1)
        PumpPending();
    PumpPending();
    DWORD exitCode = 0xDEAD;
    if (WaitForSingleObject(thread.Get(), 0) == WAIT_OBJECT_0)
        GetExitCodeThread(thread.Get(), &exitCode);
    return exitCode;
}

bool PumpUntilResult(DWORD milliseconds)
{
    DWORD start = GetTickCount();
    while (Results.messages.empty() && GetTickCount() - start < milliseconds)
    {
        MsgWaitForMultipleObjects(0, NULL, FALSE, 50, QS_ALLINPUT);
        PumpPending();
    }
    return !Results.messages.empty();
}

// Type, byte count and data exactly as the registry holds them, through the
// native call, so that no layer adds or drops a terminating null on the way.
struct NativeName
{
    USHORT Length;
    USHORT MaximumLength;
    PWSTR Buffer;
};
typedef LONG(WINAPI* QueryValueKeyFunction)(HANDLE, NativeName*, int, void*, ULONG, ULONG*);
const int KeyValuePartialInformation = 2;

RegistryValue ReadRegistryValue(HKEY root, const wchar_t* path, const wchar_t* name, REGSAM view)
{
    RegistryValue value = {ERROR_FILE_NOT_FOUND, REG_NONE, {}};
    QueryValueKeyFunction query = (QueryValueKeyFunction)(void*)GetProcAddress(
        GetModuleHandleW(L"ntdll.dll"), "NtQueryValueKey");
    OwnedKey key;
    value.status = RegOpenKeyExW(root, path, 0, KEY_READ | view, key.Receive());
    if (value.status != ERROR_SUCCESS)
        return value;
    NativeName nativeName = {(USHORT)(wcslen(name) * 2), (USHORT)(wcslen(name) * 2 + 2),
                             (PWSTR)name};
    std::vector<BYTE> buffer(64 * 1024);
    ULONG length = 0;
    LONG status = query(key.Get(), &nativeName, KeyValuePartialInformation, buffer.data(),
                        (ULONG)buffer.size(), &length);
    key.Reset(NULL);
    if (status != 0)
    {
        value.status = ERROR_FILE_NOT_FOUND;
        return value;
    }
    // TitleIndex, Type, DataLength, then the data.
    ULONG header[3];
    memcpy(header, buffer.data(), sizeof header);
    value.status = ERROR_SUCCESS;
    value.type = header[1];
    value.data.assign(buffer.begin() + sizeof header, buffer.begin() + sizeof header + header[2]);
    return value;
}

std::wstring RegistryText(const RegistryValue& value)
{
    size_t chars = value.data.size() / sizeof(wchar_t);
    const wchar_t* text = (const wchar_t*)value.data.data();
    while (chars > 0 && text[chars - 1] == L'\0')
        --chars;
    return std::wstring(text, chars);
}

DWORD RegistryNumber(const RegistryValue& value)
{
    DWORD number = 0xFFFFFFFF;
    if (value.data.size() == sizeof number)
        memcpy(&number, value.data.data(), sizeof number);
    return number;
}

bool RegistryKeyExists(HKEY root, const wchar_t* path, REGSAM view)
{
    OwnedKey key;
    return RegOpenKeyExW(root, path, 0, KEY_READ | view, key.Receive()) == ERROR_SUCCESS;
}

DWORD RegistryValueCount(HKEY root, const wchar_t* path)
{
    OwnedKey key;
    DWORD count = 0xFFFFFFFF;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, key.Receive()) == ERROR_SUCCESS)
        RegQueryInfoKeyW(key.Get(), NULL, NULL, NULL, NULL, NULL, NULL, &count, NULL, NULL, NULL,
                         NULL);
    return count;
}

std::wstring ShortcutTarget(const std::wstring& linkPath)
{
    return links::ReadShortcut(linkPath);
}

bool ZeroSettingsValues()
{
    OwnedKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SettingsKeyPath, 0, KEY_ALL_ACCESS, key.Receive()) !=
        ERROR_SUCCESS)
        return false;
    DWORD zero = 0;
    RegSetValueExW(key.Get(), L"Install", 0, REG_DWORD, (const BYTE*)&zero, 4);
    RegSetValueExW(key.Get(), L"Language", 0, REG_DWORD, (const BYTE*)&zero, 4);
    return true;
}

bool MakeSettingsKeyUncreatable()
{
    OwnedKey parent;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\tolva", 0, NULL, REG_OPTION_VOLATILE,
                        KEY_ALL_ACCESS, NULL, parent.Receive(), NULL) != ERROR_SUCCESS)
        return false;
    // The system refuses a lasting key under a volatile one.
    OwnedKey probe;
    return RegCreateKeyExW(parent.Get(), L"Probe", 0, NULL, 0, KEY_ALL_ACCESS, NULL,
                           probe.Receive(), NULL) != ERROR_SUCCESS;
}
