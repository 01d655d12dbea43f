// tests/harness/Driver.h: drives real Windows programs from a test: starts them,
// finds their windows, reads and clicks controls, collects their exit codes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/Owned.h"

namespace driver
{

// "Z:\..." for a Unix path, as Wine maps the root of the Unix file system.
std::wstring WindowsPathFromUnix(const std::string& unixPath);
std::wstring Widen(const char* utf8);
std::string Narrow(const std::wstring& text);

// A scratch folder of this test run (CORVANE_TEST_WORK), as a Windows path.
std::wstring ScratchFolder();
// Where an elevated program makes its temporary folders: the Windows folder's Temp,
// without a trailing backslash (Wine runs programs elevated).
std::wstring ProgramTempFolder();
// Whether `path` is "<folder>\<prefix><32 hexadecimal digits>.tmp" (letter case of the
// folder and prefix aside): how the programs name their own temporary folders.
bool IsRandomFolderName(const std::wstring& path, const std::wstring& folder,
                        const wchar_t* prefix);
// Value of an environment variable, empty when unset.
std::wstring Environment(const wchar_t* name);
// A Unix path the test's environment gives (CORVANE_SETUP_EXE, ...) as a Windows path.
std::wstring PathFromEnvironment(const wchar_t* name);
// Whether this run shows the Japanese interface (LANG under Wine picks the UI language).
bool JapaneseInterface();
// A 32-bit program on 64-bit Windows (WOW64).
bool RunsOn64BitWindows();

struct Process
{
    OwnedHandle process;
    DWORD id = 0;
};

// Starts `program` with `arguments` (already quoted as needed).
Process Start(const std::wstring& program, const std::wstring& arguments = L"",
              const std::wstring& folder = L"");
// Starts a whole command line as the system runs one (no separate program name).
Process StartCommandLine(const std::wstring& commandLine);
// Waits for the process to end; returns its exit code, or -1 on time-out (the
// process is then terminated).
long WaitForExit(Process& process, DWORD milliseconds);
void Close(Process& process);

// A visible top-level window of the process whose class is `className` (null: any).
HWND FindProcessWindow(DWORD processId, const wchar_t* className);
// Polls for such a window; NULL after `milliseconds`.
HWND WaitForProcessWindow(DWORD processId, const wchar_t* className, DWORD milliseconds);

std::wstring WindowText(HWND window);
std::wstring ControlText(HWND dialog, int id);

// A message box's parts, as the system builds them.
struct MessageBoxView
{
    std::wstring caption;
    std::wstring text;
    bool hasIcon = false;
    bool systemModal = false; // WS_EX_TOPMOST, which MB_SYSTEMMODAL gives
};
MessageBoxView ReadMessageBox(HWND box);

// Clicks a button of a dialog the way a user's click reaches it (BM_CLICK).
void Click(HWND dialog, int id);
// Clicks like Click, then waits until the dialog has handled the click (BM_CLICK
// sent, not posted), so what the click changed can be read at once. False when
// the button is missing or the dialog did not answer within `milliseconds`.
bool ClickAndWait(HWND dialog, int id, DWORD milliseconds);
// Waits until the window's thread has handled the messages sent to it before.
bool Settle(HWND window, DWORD milliseconds);
// Every visible top-level window of the process whose class is `className` (null: any).
std::vector<HWND> ProcessWindows(DWORD processId, const wchar_t* className);
// Polls until `predicate(arg)` holds; false on time-out.
bool WaitUntil(bool (*predicate)(void*), void* arg, DWORD milliseconds);

// Files of a folder (names only), sorted.
std::vector<std::wstring> ListFolder(const std::wstring& folder);
bool FileExists(const std::wstring& path);
bool ReadWholeFile(const std::wstring& path, std::string& bytes);
// Creates or replaces the file with exactly `bytes`.
bool WriteWholeFile(const std::wstring& path, const std::string& bytes);
// Deletes a file, or a folder with everything in it; read-only entries too.
void RemoveTree(const std::wstring& path);

} // namespace driver
