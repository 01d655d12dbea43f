// src/install/ProductSettingsKey.cpp: the settings marker in the user's hive.
#include "install/Install.h"

#include "common/Constants.h"
#include "common/guard/UserKeys.h"

ProductSettingsKey::ProductSettingsKey() : Key(NULL), IsOpen(0) {}

ProductSettingsKey::~ProductSettingsKey()
{
    Close();
}

// Level by level, so that a registry link the user put on the way is refused, not
// followed into a key of someone else's.
int ProductSettingsKey::Open()
{
    Close();
    HKEY key = NULL;
    if (OpenSettingsKey(KEY_ALL_ACCESS, 1, &key) != KeyOpened)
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
