// src/uninstaller/OtherVersions.cpp: the product's other versions, installed side by
// side. Each version has its own folder, entry and shortcuts, but one settings marker
// serves them all, so it stays while another version's entry is listed.
#include "uninstaller/Removal.h"

#include "common/Owned.h"

#include <wchar.h>

// The list the setup writes into, without a view flag: every version's setup is the
// same 32-bit program, so on 64-bit Windows all of them list in the 32-bit view, which
// this 32-bit program reads too.
static const wchar_t UninstallListPath[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

int IsOtherVersionEntry(const wchar_t* keyName, const wchar_t* publisher,
                        const wchar_t* displayVersion)
{
    // <maker>_<product><version>: the key the setup composes from its display version.
    size_t makerLength = wcslen(MakerName);
    size_t productLength = wcslen(ProductId);
    if (_wcsnicmp(keyName, MakerName, makerLength) != 0 || keyName[makerLength] != L'_' ||
        _wcsnicmp(keyName + makerLength + 1, ProductId, productLength) != 0)
        return 0;
    const wchar_t* version = keyName + makerLength + 1 + productLength;
    return version[0] != L'\0' && wcscmp(version, displayVersion) == 0 &&
           wcscmp(publisher, MakerName) == 0 && _wcsicmp(keyName, UninstallKeyName) != 0;
}

// A text value into `out` (`chars` long), null-terminated; empty when it is none.
static void ReadText(HKEY key, const wchar_t* name, wchar_t* out, DWORD chars)
{
    DWORD type = 0;
    DWORD bytes = (chars - 1) * sizeof(wchar_t);
    if (RegQueryValueExW(key, name, NULL, &type, (BYTE*)out, &bytes) != ERROR_SUCCESS ||
        type != REG_SZ)
        bytes = 0;
    out[bytes / sizeof(wchar_t)] = L'\0';
}

int AnotherVersionListed()
{
    OwnedKey list;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, UninstallListPath, 0, KEY_ENUMERATE_SUB_KEYS,
                      list.Receive()) != ERROR_SUCCESS)
        return 0;
    wchar_t name[256];
    for (DWORD index = 0;; ++index)
    {
        DWORD length = 256;
        LONG listed = RegEnumKeyExW(list.Get(), index, name, &length, NULL, NULL, NULL, NULL);
        if (listed == ERROR_NO_MORE_ITEMS)
            return 0;
        if (listed != ERROR_SUCCESS)
            continue;
        OwnedKey entry;
        if (RegOpenKeyExW(list.Get(), name, 0, KEY_QUERY_VALUE, entry.Receive()) != ERROR_SUCCESS)
            continue;
        // Longer than any maker name or version tag: such a value names no version.
        wchar_t publisher[64];
        wchar_t version[64];
        ReadText(entry.Get(), L"Publisher", publisher, 64);
        ReadText(entry.Get(), L"DisplayVersion", version, 64);
        if (IsOtherVersionEntry(name, publisher, version))
            return 1;
    }
}
