// src/common/guard/UserKeys.cpp: keys in the user's hive, opened one level at a time without
// following a registry link, and deleted through the handle that was checked.
#include "common/guard/UserKeys.h"

#include "common/Constants.h"
#include "common/LateBound.h"
#include "common/Owned.h"
#include "common/Strings.h"

#include <utility>

// A link key holds its target in this value; opened as a link, it is seen as such.
static int IsRegistryLink(HKEY key)
{
    DWORD type = REG_NONE;
    DWORD size = 0;
    LONG result = RegQueryValueExW(key, L"SymbolicLinkValue", NULL, &type, NULL, &size);
    return (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) && type == REG_LINK;
}

KeyState OpenKeyLevel(HKEY parent, const wchar_t* name, REGSAM access, int create, HKEY* key)
{
    *key = NULL;
    OwnedKey opened;
    LONG result;
    if (create)
    {
        DWORD disposition = 0; // not consulted
        result = RegCreateKeyExW(parent, name, 0, NULL, REG_OPTION_OPEN_LINK,
                                 access | KEY_QUERY_VALUE, NULL, opened.Receive(), &disposition);
    }
    else
    {
        result = RegOpenKeyExW(parent, name, REG_OPTION_OPEN_LINK, access | KEY_QUERY_VALUE,
                               opened.Receive());
    }
    if (result == ERROR_FILE_NOT_FOUND)
        return KeyMissing;
    if (result != ERROR_SUCCESS)
        return KeyFailed;
    if (IsRegistryLink(opened.Get()))
        return KeyIsLink;
    *key = opened.Release();
    return KeyOpened;
}

static const wchar_t* const SettingsLevelNames[SettingsLevelCount] = {L"Software", MakerShortName,
                                                                      ProductId};

KeyState OpenSettingsLevels(int deepest, REGSAM access, int create, HKEY* key, int* failedLevel)
{
    *key = NULL;
    *failedLevel = SettingsLevelCount;
    OwnedKey parent;
    for (int level = SettingsSoftware; level <= deepest; ++level)
    {
        REGSAM levelAccess = level == deepest ? access : (create ? KEY_CREATE_SUB_KEY : 0);
        OwnedKey opened;
        KeyState state =
            OpenKeyLevel(parent.IsHeld() ? parent.Get() : HKEY_CURRENT_USER,
                         SettingsLevelNames[level], levelAccess, create, opened.Receive());
        if (state != KeyOpened)
        {
            *failedLevel = level;
            return state;
        }
        // Each level is held only until the next one is open.
        parent = std::move(opened);
    }
    *key = parent.Release();
    return KeyOpened;
}

KeyState OpenSettingsKey(REGSAM access, int create, HKEY* productKey)
{
    int failedLevel = 0; // not consulted: the setup reports no key by name
    return OpenSettingsLevels(SettingsProduct, access, create, productKey, &failedLevel);
}

int ComposeSettingsLevel(int level, wchar_t* out)
{
    out[0] = L'\0';
    if (level < SettingsSoftware || level >= SettingsLevelCount)
        return 0;
    for (int part = SettingsSoftware; part <= level; ++part)
    {
        if ((part != SettingsSoftware && !AppendBounded(out, SETTINGS_SUBKEY_CHARS, L"\\")) ||
            !AppendBounded(out, SETTINGS_SUBKEY_CHARS, SettingsLevelNames[part]))
            return 0;
    }
    return 1;
}

int DeleteEmptyKey(HKEY key)
{
    DWORD subkeys = 1;
    DWORD values = 1;
    if (RegQueryInfoKeyW(key, NULL, NULL, NULL, &subkeys, NULL, NULL, &values, NULL, NULL, NULL,
                         NULL) != ERROR_SUCCESS)
        return -1;
    if (subkeys != 0 || values != 0)
        return 0;
    // Through the handle: a path would be looked up anew, links and all.
    NtDeleteKeyProc deleteKey = LateNtDeleteKey();
    if (deleteKey == NULL)
        return -1;
    return deleteKey(key) >= 0 ? 1 : -1;
}
