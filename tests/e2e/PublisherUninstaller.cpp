// tests/e2e/PublisherUninstaller.cpp: an Uninst.exe of a publisher's own, which
// knows nothing of this project's uninstaller: boxes with its own caption and
// buttons, for the removal driver (HeadlessRemove.cpp) to answer.
//   publisher_uninstaller            asks (OK/Cancel); on OK goes on in a copy of
//                                    itself in TEMP, which removes the installation
//                                    and says so (OK)
//   publisher_uninstaller_insistent  asks "Are you sure?" (Retry/Cancel, Retry the
//                                    default) again after every answer, for ever
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <string>

#include "common/Owned.h"
#include "e2e/Machine.h"

namespace
{

const wchar_t Caption[] = L"Corvane Removal";

std::wstring OwnPath()
{
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(NULL, path, MAX_PATH);
    return path;
}

// The whole folder, as a person's Explorer deletes it (no boxes of its own).
bool DeleteTree(const std::wstring& folder)
{
    std::wstring from = folder;
    from.push_back(L'\0'); // the list ends with two NULs
    SHFILEOPSTRUCTW operation;
    ZeroMemory(&operation, sizeof(operation));
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    return SHFileOperationW(&operation) == 0;
}

void DeleteKeyIfEmpty(HKEY root, const wchar_t* path)
{
    OwnedKey key;
    if (RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS)
        return;
    DWORD subkeys = 1, values = 1;
    RegQueryInfoKeyW(key.Get(), NULL, NULL, NULL, &subkeys, NULL, NULL, &values, NULL, NULL, NULL,
                     NULL);
    key.Reset(NULL);
    if (subkeys == 0 && values == 0)
        RegDeleteKeyW(root, path);
}

// The copy in TEMP: the installed program has ended once its file can be deleted.
int Finish(const std::wstring& folder)
{
    std::wstring installed = folder + L"\\Uninst.exe";
    for (int i = 0; i < 200 && GetFileAttributesW(installed.c_str()) != INVALID_FILE_ATTRIBUTES;
         ++i)
    {
        if (DeleteFileW(installed.c_str()))
            break;
        Sleep(50);
    }
    bool removed = DeleteTree(folder);
    RemoveDirectoryW(e2e::MakerFolder().c_str());
    DeleteFileW(e2e::ShortcutPath(CSIDL_PROGRAMS).c_str());
    DeleteFileW(e2e::ShortcutPath(CSIDL_DESKTOP).c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, e2e::SettingsKeyPath());
    DeleteKeyIfEmpty(HKEY_CURRENT_USER, L"Software\\tolva");
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, e2e::UninstallKeyPath());
    MoveFileExW(OwnPath().c_str(), NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
    MessageBoxW(NULL,
                removed ? L"Corvane has been removed from this computer."
                        : L"Corvane could not be removed completely.",
                Caption, MB_OK | MB_ICONINFORMATION);
    return removed ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
#ifdef CORVANE_INSISTENT_UNINSTALLER
    (void)argc;
    (void)argv;
    for (;;)
        if (MessageBoxW(NULL, L"Are you sure?", Caption, MB_RETRYCANCEL | MB_ICONQUESTION) ==
            IDCANCEL)
            return 1;
#else
    if (argc == 3 && wcscmp(argv[1], L"/finish") == 0)
        return Finish(argv[2]);
    if (MessageBoxW(NULL, L"Do you want to remove Corvane and all of its components?", Caption,
                    MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return 1;
    std::wstring own = OwnPath();
    std::wstring folder = own.substr(0, own.find_last_of(L'\\'));
    wchar_t temp[MAX_PATH] = L"";
    GetTempPathW(MAX_PATH, temp);
    std::wstring copy = std::wstring(temp) + L"publisher-uninst.exe";
    if (!CopyFileW(own.c_str(), copy.c_str(), FALSE))
        return 2;
    std::wstring command = L"\"" + copy + L"\" /finish \"" + folder + L"\"";
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info;
    if (!CreateProcessW(copy.c_str(), &command[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup,
                        &info))
        return 2;
    OwnedHandle thread(info.hThread), process(info.hProcess);
    return 0;
#endif
}
