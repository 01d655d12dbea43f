// src/uninstaller/UserPlaces.cpp: what the setup made in places the user controls,
// the shortcuts and the settings marker. Each is reached through one checked handle,
// never through a link the user put there; what is refused stays and is reported.
#include "uninstaller/Removal.h"

#include "common/Constants.h"
#include "common/LongPath.h"
#include "common/Owned.h"
#include "common/Product.h"
#include "common/Strings.h"
#include "common/guard/HeldFile.h"
#include "common/guard/UserKeys.h"

#include <shlobj.h>
#include <wchar.h>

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
    if (ReadShortcutTarget(held.file.Get(), target) && SamePath(target, productExePath) &&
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

// HKEY_CURRENT_USER\<level>, as the closing box names a key that stays.
static void AddLeftKey(int level, RemovalResult* result)
{
    wchar_t key[SETTINGS_SUBKEY_CHARS];
    wchar_t item[PATH_CHARS];
    if (ComposeSettingsLevel(level, key) && JoinPath(item, PATH_CHARS, L"HKEY_CURRENT_USER", key))
        AddLeftItem(&result->left, item);
}

// The marker goes, then the key and its parent when nothing of the user's is in them;
// all of it stays for another version installed beside this one.
// The levels are walked as the setup walks them, and a key is deleted through its own
// handle.
void RemoveSettingsMarker(RemovalResult* result)
{
    if (AnotherVersionListed())
        return;
    OwnedKey maker;
    int failedLevel = SettingsLevelCount;
    KeyState state = OpenSettingsLevels(SettingsMaker, DELETE, 0, maker.Receive(), &failedLevel);
    if (state == KeyMissing)
        return;
    if (state != KeyOpened)
    {
        AddLeftKey(failedLevel, result);
        return;
    }
    OwnedKey product;
    state = OpenKeyLevel(maker.Get(), ProductId, KEY_SET_VALUE | DELETE, 0, product.Receive());
    if (state == KeyOpened)
    {
        RegDeleteValueW(product.Get(), L"Install");
        if (DeleteEmptyKey(product.Get()) < 0)
            AddLeftKey(SettingsProduct, result);
    }
    else if (state != KeyMissing)
    {
        AddLeftKey(SettingsProduct, result);
    }
    if (DeleteEmptyKey(maker.Get()) < 0)
        AddLeftKey(SettingsMaker, result);
}
