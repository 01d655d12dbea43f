// tests/e2e/ListControl.cpp: see ListControl.h.
#include "e2e/ListControl.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <stdio.h>

#include "common/Owned.h"
#include "e2e/Uninstall.h"

namespace e2e
{

namespace
{
// Finds out whether the program listing can serve as evidence, by adding an uninstall entry of its
// own, listing the programs and looking for that entry's line. Once the key is created, it is
// deleted again whatever the listing shows. A false result can also mean that the key or its
// values could not be written.
const wchar_t ControlKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\CorvaneListControl";
const wchar_t ControlName[] = L"Corvane list control";
const char ControlLine[] = "CorvaneListControl|||Corvane list control";
} // namespace

bool ProgramListShowsAControlEntry()
{
    OwnedKey key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, ControlKey, 0, NULL, 0, KEY_SET_VALUE, NULL,
                        key.Receive(), NULL) != ERROR_SUCCESS)
        return false;
    // Wine lists only entries that can be started.
    const wchar_t command[] = L"\"C:\\windows\\notepad.exe\"";
    // sizeof counts the terminating null, which belongs to REG_SZ data: 21 characters, 42 bytes.
    LONG set = RegSetValueExW(key.Get(), L"DisplayName", 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(ControlName), sizeof(ControlName));
    if (set == ERROR_SUCCESS)
        set = RegSetValueExW(key.Get(), L"UninstallString", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(command), sizeof(command));
    // Closed before the deletion below, since a deleted key lasts until its last handle is closed.
    key.Reset(NULL);
    std::string listing = set == ERROR_SUCCESS ? ListedPrograms() : std::string();
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, ControlKey);
    return listing.find(ControlLine) != std::string::npos;
}

void NotMeaningfulHere(const std::string& why)
{
    printf("[ NOT MEANINGFUL HERE ] %s\n", why.c_str());
    fflush(stdout);
    ::testing::Test::RecordProperty("not_meaningful_here", why);
}

} // namespace e2e
