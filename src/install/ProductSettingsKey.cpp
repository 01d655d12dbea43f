// src/install/ProductSettingsKey.cpp: the settings marker in the user's hive.
#include "install/Install.h"

#include "common/Common.h"

ProductSettingsKey::ProductSettingsKey() : Key(NULL), IsOpen(0) {}

ProductSettingsKey::~ProductSettingsKey()
{
    Close();
}

int ProductSettingsKey::Open()
{
    Close();
    wchar_t subkey[SETTINGS_SUBKEY_CHARS];
    if (!ComposeSettingsKey(subkey, NULL))
        return 0;
    DWORD disposition = 0; // received, not consulted
    HKEY key = NULL;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, subkey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key,
                        &disposition) != ERROR_SUCCESS)
        return 0;
    Key = key;
    IsOpen = 1;
    return 1;
}

int ProductSettingsKey::SetInstallFlag()
{
    if (!IsOpen)
        return 0;
    DWORD installed = 1;
    return RegSetValueExW(Key, L"Install", 0, REG_DWORD, (const BYTE*)&installed,
                          sizeof installed) == ERROR_SUCCESS;
}

int ProductSettingsKey::Close()
{
    if (IsOpen)
    {
        RegCloseKey(Key);
        IsOpen = 0;
    }
    return 1;
}
