// tests/e2e/Machine.h: what a setup run leaves on the machine: folders, files,
// shortcuts, registry records and temporary work folders.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "harness/Driver.h"

namespace e2e
{

// Shell folders as a 32-bit program sees them (the setup is one too).
std::wstring ShellFolder(int csidl);
std::wstring MakerFolder();   // <Program Files>\TOLVA
std::wstring InstallFolder(); // <Program Files>\TOLVA\CorvaneVer.1.0.0
// "<folder>\Corvane Ver.1.0.0.lnk" in the Start-menu programs or desktop folder.
std::wstring ShortcutPath(int csidl);
// The target a shortcut file holds; empty when it cannot be read.
std::wstring ShortcutTarget(const std::wstring& linkPath);

// Creates the user's Start-menu programs and desktop folders where they are
// missing, as every Windows profile has them (Wine makes them only for the user
// who created the prefix).
bool MakeUserShellFolders();
// Deletes a file, or a folder with everything in it.

using driver::RunsOn64BitWindows;
// The 64-bit Program Files folder; empty on 32-bit Windows.
std::wstring NativeProgramFilesFolder();

// "Corvane_Mutex" as a process of another account would hold it: its DACL grants
// this user nothing. NULL when it could not be made or could still be opened (then
// a test of it is not meaningful here).
HANDLE CreateUnopenableProductMutex();
// Whether a "Corvane_Mutex" can be opened now (a predicate for driver::WaitUntil).
bool ProductMutexExists(void* unused);
// Starts a Unix program of the user's (`commandLine` names it by its Z: path) with
// standard handles Wine can give it. Wine gives no process handle to wait on for one:
// callers look for what it makes instead.
bool StartUnixProgram(const std::wstring& commandLine);
// The Unix path of a Windows path; empty when Wine cannot tell.
std::string UnixPathOf(const std::wstring& path);

// Objects of other kinds that any program of the user may make under the name
// "Corvane_Mutex", so that no mutex of that name can be made or found.
struct NameHolder
{
    const char* kind;
    HANDLE (*create)(const wchar_t* name);
};
extern const NameHolder MutexNameHolders[];
extern const size_t MutexNameHolderCount;
// Makes one under "Corvane_Mutex" and checks that CreateMutexW then fails for that
// name; NULL (nothing held) when either did not happen.
HANDLE HoldMutexName(const NameHolder& holder);
// Where an elevated program makes its temporary folders: the Windows folder's Temp,
// with a trailing backslash (Wine runs programs elevated).
std::wstring ProgramTempPath();
// Entries of the user's TEMP and of that folder named cvn*.tmp (any case): the
// setup's work folder and the decoder's temporary files.
std::vector<std::wstring> TempEntriesOfSetup();
// Those of them that are folders.
std::vector<std::wstring> WorkFolders();

struct RegistryValue
{
    DWORD type;
    std::vector<BYTE> data;
};
typedef std::map<std::wstring, RegistryValue> RegistryValues;

// `view` 0 is the view a 32-bit program gets; KEY_WOW64_64KEY the other one.
bool KeyExists(HKEY root, const std::wstring& path, REGSAM view = 0);
// Every value of the key, by name; false when the key cannot be opened.
bool ReadKey(HKEY root, const std::wstring& path, RegistryValues& values, REGSAM view = 0);
bool WriteString(HKEY root, const std::wstring& path, const wchar_t* name,
                 const std::wstring& text);

// Registry paths of the two records.
const wchar_t* SettingsKeyPath();  // HKCU, Software\tolva\Corvane
const wchar_t* UninstallKeyPath(); // HKLM, ...\Uninstall\TOLVA_CorvaneVer.1.0.0

#ifndef KEY_WOW64_64KEY
#define KEY_WOW64_64KEY 0x0100
#endif

// No shortcut, no registry record (in either view) and no work folder.
::testing::AssertionResult NothingRegistered();
// Nor an install folder either: what a run that installed nothing leaves.
::testing::AssertionResult NothingInstalled();

} // namespace e2e
