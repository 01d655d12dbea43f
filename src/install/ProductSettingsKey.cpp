// src/install/ProductSettingsKey.cpp: the settings marker in the user's hive.
#include "install/Install.h"

#include "common/Constants.h"
#include "common/guard/UserKeys.h"

// Level by level, so that a registry link the user put on the way is refused, not
// followed into a key of someone else's.
int ProductSettingsKey::Open()
{
    Close();
    return OpenSettingsKey(KEY_ALL_ACCESS, 1, key.Receive()) == KeyOpened;
}

int ProductSettingsKey::SetInstallFlag()
{
    if (!IsOpen())
        return 0;
    DWORD installed = 1;
    return RegSetValueExW(key.Get(), L"Install", 0, REG_DWORD, (const BYTE*)&installed,
                          sizeof installed) == ERROR_SUCCESS;
}

int ProductSettingsKey::Close()
{
    key.Reset(NULL);
    return 1;
}
