// src/install/UninstallEntry.cpp: the entry that lists the product among the
// installed programs and starts its uninstaller.
#include "install/Install.h"

#include "common/Constants.h"
#include "common/Strings.h"
#include "common/Owned.h"
#include "common/UninstallCommand.h"
#include "startup/SetupState.h"

#include <wchar.h>

int FormatUninstallCommandLine(wchar_t* output, const wchar_t* uninstallerPath)
{
    return ComposeUninstallCommand(output, UNINSTALL_COMMAND_CHARS, uninstallerPath, SetupTitle,
                                   NULL);
}

DWORD EstimatedSizeFromBytes(DWORD installedBytes)
{
    return installedBytes >> 10;
}

// The terminating null is stored with the text.
static void SetText(HKEY key, const wchar_t* name, const wchar_t* text)
{
    RegSetValueExW(key, name, 0, REG_SZ, (const BYTE*)text,
                   (DWORD)((wcslen(text) + 1) * sizeof(wchar_t)));
}

static void SetNumber(HKEY key, const wchar_t* name, DWORD number)
{
    RegSetValueExW(key, name, 0, REG_DWORD, (const BYTE*)&number, sizeof number);
}

int WriteUninstallEntry(const wchar_t* uninstallerPath, const wchar_t* productExePath,
                        DWORD installedBytes)
{
    OwnedKey owned;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, UninstallKeyPath, 0, NULL, 0, KEY_ALL_ACCESS, NULL,
                        owned.Receive(), NULL) != ERROR_SUCCESS)
        return 0;
    HKEY key = owned.Get();
    wchar_t commandLine[UNINSTALL_COMMAND_CHARS];
    // The path and the title are bounded far below this buffer, so this only
    // guards against a shorter, wrong command line ever being stored.
    if (!FormatUninstallCommandLine(commandLine, uninstallerPath))
        return 0;
    // No write is consulted: a failed value does not stop the others.
    SetText(key, L"DisplayName", SetupTitle);
    SetText(key, L"UninstallString", commandLine);
    SetText(key, L"DisplayVersion", ProductVersionTag);
    SetText(key, L"Publisher", MakerName);
    SetText(key, L"DisplayIcon", productExePath);
    SetText(key, L"HelpLink", PublisherUrl);
    SetText(key, L"URLInfoAbout", PublisherUrl);
    SetText(key, L"URLUpdateInfo", PublisherUrl);
    SetNumber(key, L"NoModify", 1);
    SetNumber(key, L"NoRepair", 1);
    SetNumber(key, L"EstimatedSize", EstimatedSizeFromBytes(installedBytes));
    return 1;
}
