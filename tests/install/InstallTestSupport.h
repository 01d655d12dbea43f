// Shared helpers of the installation tests: the machine's real folders, a work
// folder of small payload files, the result window and registry read-back.
#pragma once

#include <windows.h>

#include <string>

#include "harness/Driver.h"
#include <vector>

// The shell's folder for a CSIDL value, as the setup asks for it.
std::wstring ShellFolder(int csidl);
std::wstring MakerFolderPath();
std::wstring InstallFolderPath();
std::wstring InstalledFile(const wchar_t* name);
// SetupTitle + ".lnk" in a shell folder.
std::wstring LinkPath(int csidl);

bool Exists(const std::wstring& path);
bool IsFolder(const std::wstring& path);
std::string ReadFileBytes(const std::wstring& path);
std::wstring FreshScratchFolder(const wchar_t* name);

// Content of the fixture file for payload item `index`; `round` varies it.
std::string PayloadContent(int index, int round);
// A new work folder holding the payload files, skipping item `skip`;
// sets WorkFolder to it. Returns the sum of the files' sizes.
unsigned PrepareWorkFolder(int round = 0, int skip = -1);

// Removes whatever an installation left: folders, shortcuts and both keys.
void RemoveInstallation();
// WorkFolder, SetupTitle and WizardWindow as the wizard leaves them.
void PrepareSetupState(int round = 0);

// The hidden window that stands in for the wizard.
struct ResultLog
{
    std::vector<UINT> messages;
    std::vector<ULONGLONG> arrivals; // system time, 100 ns units
    std::vector<WPARAM> wParams;
    std::vector<LPARAM> lParams;
};
extern ResultLog Results;
HWND CreateResultWindow();
ULONGLONG SystemTimeNow();

// Runs InstallWorker on a thread of the test's own, pumping messages until it
// has ended; returns its exit code.
DWORD RunWorkerAndWait();
// Pumps messages until a result has arrived or `milliseconds` have passed.
bool PumpUntilResult(DWORD milliseconds);

struct RegistryValue
{
    LONG status;
    DWORD type;
    std::vector<BYTE> data;
};
RegistryValue ReadRegistryValue(HKEY root, const wchar_t* path, const wchar_t* name,
                                REGSAM view = 0);
std::wstring RegistryText(const RegistryValue& value);
DWORD RegistryNumber(const RegistryValue& value);
bool RegistryKeyExists(HKEY root, const wchar_t* path, REGSAM view = 0);
DWORD RegistryValueCount(HKEY root, const wchar_t* path);
void DeleteRegistryTree(HKEY root, const wchar_t* path);
// Makes HKCU\Software\tolva volatile, so that no lasting settings key can be created
// under it; false when the system does not refuse one there.
bool MakeSettingsKeyUncreatable();
extern const wchar_t SettingsKeyPath[];
// Sets the settings key's Install and Language values to 0, as another installation may
// have left them; false when the key cannot be opened.
bool ZeroSettingsValues();

// The target of a shortcut file, read through the shell link object ("" when unreadable).
std::wstring ShortcutTarget(const std::wstring& linkPath);
