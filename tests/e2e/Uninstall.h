// tests/e2e/Uninstall.h: a person removes Corvane: starts the uninstall entry as the
// system does, reads the uninstaller's boxes and answers them, and compares the
// machine with what it held before.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Owned.h"
#include "e2e/Machine.h"
#include "e2e/Texts.h"
#include "harness/Driver.h"
#include "harness/ExpectedTexts.h"

namespace e2e
{

// A finished installation by the real setup: Next, Agree, Next, Next, Close.
::testing::AssertionResult InstallProduct();
// The uninstall entry's UninstallString as the setup registered it.
std::wstring RegisteredUninstallCommand();
// The uninstaller's texts in the language of this run.
const expected::UninstallerTexts& UninstallerTexts();

// What a person can see of the machine: the folders' trees, the two records, the
// system's pending removals.
struct MachineState
{
    std::vector<std::wstring> programFiles, programs, desktop, temp,
        programTemp; // relative, folders end in "\"
    bool settingsKey = false, makerSettingsKey = false;
    RegistryValues settingsValues, uninstallValues;
    bool uninstallKey = false, uninstallKey64 = false;
};
MachineState TakeSnapshot();
// What differs, one line each; empty when nothing does.
std::string Differences(const MachineState& before, const MachineState& after);
// Paths the system removes at the next restart (PendingFileRenameOperations), in order.
std::vector<std::wstring> PendingRemovals();
// Wine's restart work (wineboot -r), which carries out the pending removals.
::testing::AssertionResult Restart();
// The output of Wine's `uninstaller --list`.
std::string ListedPrograms();

// A box of one of the uninstaller's processes, whichever it is.
struct UninstallerBox
{
    HWND window = NULL;
    DWORD processId = 0;
    HANDLE process = NULL; // of the process that shows it: the run that found it holds it
    driver::MessageBoxView view;
    std::string icon; // "question", "information", ...
    bool hasOwner = false;
};

// One removal: the process started here (the installed uninstaller or Wine's
// uninstaller program) and the boxes seen so far.
class UninstallRun
{
  public:
    UninstallRun();
    ~UninstallRun();
    UninstallRun(const UninstallRun&) = delete;
    UninstallRun& operator=(const UninstallRun&) = delete;

    // The command line as given (a registered UninstallString, or one made up).
    ::testing::AssertionResult Start(const std::wstring& commandLine);
    // `uninstaller --remove TOLVA_CorvaneVer.1.0.0`, as the system's list starts it.
    ::testing::AssertionResult StartFromSystemList();
    // The next box with the uninstaller's caption that was not seen before. Every
    // other new visible window meanwhile is noted in `otherWindows`.
    ::testing::AssertionResult WaitForBox(UninstallerBox& box);
    // The next new dialog box of any process and any caption (a publisher's own
    // uninstaller shows boxes of its own), within `milliseconds`.
    ::testing::AssertionResult WaitForAnyBox(UninstallerBox& box, DWORD milliseconds);
    // Clicks the box's button (IDYES, IDNO, IDOK) and waits until the box is gone.
    ::testing::AssertionResult Answer(UninstallerBox& box, int button);
    // Exit code of the process that showed the box; -1 when it does not end in time.
    long ExitCodeOf(UninstallerBox& box);
    // Exit code of the process started here.
    long ExitCode();

    driver::Process started;
    std::vector<std::string> otherWindows;
    std::vector<UninstallerBox> boxes;

  private:
    ::testing::AssertionResult FindBox(UninstallerBox& box, bool anyCaption, DWORD milliseconds);
    std::vector<HWND> known;
    std::vector<OwnedHandle> boxProcesses; // the handles the boxes name
};

// Whether two paths name the same file (letter case aside).
bool SamePathText(const std::wstring& a, const std::wstring& b);

// The user's TEMP folder, with its trailing backslash.
std::wstring TempPath();
ULONGLONG FileSize(const std::wstring& path);

// The uninstaller's copy folders (cvu*.tmp in the program's temporary place), their
// files and sizes.
struct CopyFolder
{
    std::wstring path;
    std::vector<std::wstring> files;
    std::vector<ULONGLONG> sizes;
};
std::vector<CopyFolder> CopyFolders();

// One removal through its boxes, answered Yes, then OK.
struct Removal
{
    ::testing::AssertionResult walk = ::testing::AssertionSuccess();
    UninstallerBox confirm, result;
    long installedExit = -1, copyExit = -1, startedExit = -1;
    std::vector<std::string> windowsBetween; // other windows that appeared meanwhile
    std::vector<CopyFolder> copiesDuringResult;
    // Whether the process started here ended before the closing box came, and the
    // machine at that moment (whoever started the removal then learns its end).
    bool startedEndedFirst = false;
    MachineState whenStartedEnded;
    // Called while the closing box shows, before it is answered (may be null).
    void (*whileResultShows)(void* argument) = nullptr;
    void* whileResultArgument = nullptr;
};
// Started from the system's list, or by `command` when that is not empty. With
// `startedEndsFirst`, the process started here is awaited before the closing box is read.
void RemoveWithYes(Removal& removal, const std::wstring& command = L"",
                   bool startedEndsFirst = true);

// The box shows `text` with the uninstaller's caption and `icon`.
::testing::AssertionResult BoxReads(const UninstallerBox& box, const std::wstring& text,
                                    const char* icon);
// A removal by the registered command whose first box reads `text` with `icon`: answered
// with `button`, it ends with `exitCode`.
::testing::AssertionResult FirstBoxAnswered(const std::wstring& text, const char* icon, int button,
                                            long exitCode);

} // namespace e2e
