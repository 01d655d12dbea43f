// payload/uninstaller/Removal.cpp: the setup's install steps in reverse. Each step
// removes only what the setup wrote and tolerates what is already gone.
#include "uninstaller/Uninstaller.h"

#include <objbase.h>
#include <shlobj.h>
#include <wchar.h>

// A file that is held open goes at the next restart instead.
void RemovePayloadFiles(const wchar_t* installFolder, PendingFiles* pending)
{
    for (int i = 0; PayloadFileNames[i] != NULL; ++i)
    {
        wchar_t path[PATH_CHARS];
        if (!JoinPath(path, PATH_CHARS, installFolder, PayloadFileNames[i]))
            continue;
        DWORD attributes = GetFileAttributesW(path);
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
            continue; // gone, or a folder of that name that the setup never made
        SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
        if (DeleteFileW(path))
            continue;
        if (MoveFileExW(path, NULL, MOVEFILE_DELAY_UNTIL_REBOOT) &&
            CopyBounded(pending->paths[pending->count], PATH_CHARS, path))
            ++pending->count;
    }
}

// Only empty folders go; with files waiting, the folders are scheduled after them,
// as the system removes a folder at the restart only when it is empty by then.
void RemoveProductFolders(const wchar_t* installFolder, const wchar_t* programFiles, int filesWait)
{
    wchar_t makerFolder[PATH_CHARS];
    if (!ComposeMakerFolder(makerFolder, programFiles))
        return;
    if (filesWait)
    {
        MoveFileExW(installFolder, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
        MoveFileExW(makerFolder, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
        return;
    }
    RemoveDirectoryW(installFolder);
    RemoveDirectoryW(makerFolder);
}

int ReadShortcutTarget(const wchar_t* linkPath, wchar_t* target)
{
    IShellLinkW* link = NULL;
    IPersistFile* file = NULL;
    int result = 0;
    target[0] = L'\0';
    // Only a successful call may be balanced (see CreateShortcut).
    HRESULT initialised = CoInitialize(NULL);
    if (CoCreateInstance(ShellLinkClass, NULL, CLSCTX_INPROC_SERVER, ShellLinkInterface,
                         (void**)&link) == S_OK &&
        link->QueryInterface(PersistFileInterface, (void**)&file) == S_OK &&
        file->Load(linkPath, STGM_READ) == S_OK &&
        link->GetPath(target, PATH_CHARS, NULL, SLGP_RAWPATH) == S_OK)
        result = target[0] != L'\0';
    if (file != NULL)
        file->Release();
    if (link != NULL)
        link->Release();
    if (SUCCEEDED(initialised))
        CoUninitialize();
    return result;
}

// A shortcut of that name that the user pointed elsewhere is the user's: it stays.
static void RemoveShortcutIn(int folder, const wchar_t* title, const wchar_t* productExePath)
{
    wchar_t linkPath[PATH_CHARS];
    wchar_t target[PATH_CHARS];
    if (ComposeShortcutPath(linkPath, folder, title) && ReadShortcutTarget(linkPath, target) &&
        _wcsicmp(target, productExePath) == 0)
        DeleteFileW(linkPath);
}

void RemoveShortcuts(const wchar_t* title, const wchar_t* installFolder)
{
    wchar_t productExePath[PATH_CHARS];
    if (!JoinPath(productExePath, PATH_CHARS, installFolder, PayloadFileNames[0]))
        return;
    RemoveShortcutIn(CSIDL_PROGRAMS, title, productExePath);
    RemoveShortcutIn(CSIDL_DESKTOP, title, productExePath);
}

static void DeleteKeyIfEmpty(HKEY root, const wchar_t* path)
{
    HKEY key = NULL;
    if (RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return;
    DWORD subkeys = 1;
    DWORD values = 1;
    LONG queried = RegQueryInfoKeyW(key, NULL, NULL, NULL, &subkeys, NULL, NULL, &values, NULL,
                                    NULL, NULL, NULL);
    RegCloseKey(key);
    if (queried == ERROR_SUCCESS && subkeys == 0 && values == 0)
        RegDeleteKeyW(root, path);
}

void RemoveSettingsMarker()
{
    wchar_t makerKey[SETTINGS_SUBKEY_CHARS];
    wchar_t productKey[SETTINGS_SUBKEY_CHARS];
    if (!ComposeSettingsKey(productKey, makerKey))
        return;
    HKEY key = NULL;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, productKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS)
    {
        RegDeleteValueW(key, L"Install");
        RegCloseKey(key);
    }
    DeleteKeyIfEmpty(HKEY_CURRENT_USER, productKey);
    DeleteKeyIfEmpty(HKEY_CURRENT_USER, makerKey);
}

// Opened as the setup created it (no view flag), so a 32-bit program on 64-bit
// Windows removes it from the same, 32-bit view.
void RemoveUninstallEntry()
{
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, UninstallKeyPath);
}

void RemoveProduct(const UninstallRequest* request, PendingFiles* pending)
{
    pending->count = 0;
    RemovePayloadFiles(request->installFolder, pending);
    RemoveProductFolders(request->installFolder, request->programFiles, pending->count != 0);
    RemoveShortcuts(request->title, request->installFolder);
    RemoveSettingsMarker();
    RemoveUninstallEntry();
}
