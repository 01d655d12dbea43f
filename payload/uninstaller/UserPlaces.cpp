// payload/uninstaller/UserPlaces.cpp: what the setup made in places the user controls,
// the two shortcuts and the settings marker. Each is reached through one checked handle,
// never through a link the user put there; what is refused stays and is reported.
#include "uninstaller/Uninstaller.h"

#include <objbase.h>
#include <shlobj.h>
#include <wchar.h>

int ReadShortcutTarget(HANDLE linkFile, wchar_t* target)
{
    IShellLinkW* link = NULL;
    IPersistStream* persist = NULL;
    IStream* stream = NULL;
    int result = 0;
    target[0] = L'\0';
    // Only a successful call may be balanced (see CreateShortcut).
    HRESULT initialised = CoInitialize(NULL);
    if (CoCreateInstance(ShellLinkClass, NULL, CLSCTX_INPROC_SERVER, ShellLinkInterface,
                         (void**)&link) == S_OK &&
        link->QueryInterface(PersistStreamInterface, (void**)&persist) == S_OK &&
        (stream = ReadHeldFile(linkFile)) != NULL && persist->Load(stream) == S_OK &&
        link->GetPath(target, PATH_CHARS, NULL, SLGP_RAWPATH) == S_OK)
        result = target[0] != L'\0';
    if (stream != NULL)
        stream->Release();
    if (persist != NULL)
        persist->Release();
    if (link != NULL)
        link->Release();
    if (SUCCEEDED(initialised))
        CoUninitialize();
    return result;
}

// A shortcut of that name that the user pointed elsewhere is the user's: it stays. One
// of the setup's goes where the user could have deleted it; elsewhere it stays, listed.
static void RemoveShortcutIn(int folder, const wchar_t* title, const wchar_t* productExePath,
                             RemovalResult* result)
{
    wchar_t linkPath[PATH_CHARS];
    if (!ComposeShortcutPath(linkPath, folder, title))
        return;
    HeldFile held;
    HeldFileState state = OpenHeldFile(linkPath, 0, &held);
    // A folder of that name was never a shortcut of the setup's.
    if (state == HeldFileMissing || state == HeldFileFolder)
        return;
    if (state != HeldFileOpened)
    {
        AddLeftItem(&result->left, linkPath);
        return;
    }
    wchar_t target[PATH_CHARS];
    if (ReadShortcutTarget(held.file, target) && SamePath(target, productExePath) &&
        !DeleteHeldFile(&held))
        AddLeftItem(&result->left, linkPath);
    CloseHeldFile(&held);
}

void RemoveShortcuts(const wchar_t* title, const wchar_t* installFolder, RemovalResult* result)
{
    wchar_t productExePath[PATH_CHARS];
    if (!JoinPath(productExePath, PATH_CHARS, installFolder, PayloadFileNames[PAYLOAD_PRODUCT_EXE]))
        return;
    RemoveShortcutIn(CSIDL_PROGRAMS, title, productExePath, result);
    RemoveShortcutIn(CSIDL_DESKTOP, title, productExePath, result);
}

// The settings key (product nonzero) or its parent, as the closing box names it.
static void AddLeftKey(int product, RemovalResult* result)
{
    wchar_t makerKey[SETTINGS_SUBKEY_CHARS];
    wchar_t productKey[SETTINGS_SUBKEY_CHARS];
    wchar_t item[PATH_CHARS];
    if (ComposeSettingsKey(productKey, makerKey) &&
        JoinPath(item, PATH_CHARS, L"HKEY_CURRENT_USER", product ? productKey : makerKey))
        AddLeftItem(&result->left, item);
}

// The marker goes, then the key and its parent when nothing of the user's is in them.
// Every level is checked and held while the next is opened, and a key is deleted
// through its own handle.
void RemoveSettingsMarker(RemovalResult* result)
{
    HKEY software = NULL;
    HKEY maker = NULL;
    HKEY product = NULL;
    KeyState state = OpenKeyLevel(HKEY_CURRENT_USER, L"Software", 0, 0, &software);
    if (state == KeyOpened)
    {
        state = OpenKeyLevel(software, MakerShortName, DELETE, 0, &maker);
        RegCloseKey(software);
        if (state != KeyOpened && state != KeyMissing)
            AddLeftKey(0, result);
    }
    else if (state != KeyMissing)
    {
        AddLeftKey(1, result);
    }
    if (state != KeyOpened)
        return;
    state = OpenKeyLevel(maker, ProductId, KEY_SET_VALUE | DELETE, 0, &product);
    if (state == KeyOpened)
    {
        RegDeleteValueW(product, L"Install");
        if (DeleteEmptyKey(product) < 0)
            AddLeftKey(1, result);
        RegCloseKey(product);
    }
    else if (state != KeyMissing)
    {
        AddLeftKey(1, result);
    }
    if (DeleteEmptyKey(maker) < 0)
        AddLeftKey(0, result);
    RegCloseKey(maker);
}
