// tests/e2e/Uninstall.cpp: see Uninstall.h.
#include "e2e/Uninstall.h"

#include <shlobj.h>

#include <algorithm>
#include <set>

#include "common/Owned.h"
#include "e2e/Boxes.h"
#include "e2e/Scenario.h"
#include "harness/Identity.h"

namespace e2e
{

::testing::AssertionResult InstallProduct()
{
    return InstallThrough(Complete);
}

// Gives an empty string when the key or the value is missing or the value is not REG_SZ. The count
// test comes before the subscripts, which would otherwise add an empty value under that name.
std::wstring RegisteredUninstallCommand()
{
    RegistryValues values;
    if (!ReadKey(HKEY_LOCAL_MACHINE, UninstallKeyPath(), values) ||
        values.count(L"UninstallString") == 0 || values[L"UninstallString"].type != REG_SZ)
        return L"";
    return reinterpret_cast<const wchar_t*>(values[L"UninstallString"].data.data());
}

const expected::UninstallerTexts& UninstallerTexts()
{
    return ExpectedLanguage() == Japanese ? expected::JapaneseUninstallerTexts
                                          : expected::EnglishUninstallerTexts;
}

// Runs the system's uninstaller.exe with its output sent to a file, then returns that file's
// bytes. Failures to create the file or start the program come back as text in brackets, so they
// show up in a failed comparison.
std::string ListedPrograms()
{
    static int run = 0;
    // The counter gives each call in this process a file of its own: list-1.txt, then list-2.txt.
    std::wstring output = driver::ScratchFolder() + L"\\list-" + std::to_wstring(++run) + L".txt";
    // TRUE makes the file handle inheritable; together with the TRUE passed to CreateProcessW it
    // lets the child write through it.
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), NULL, TRUE};
    OwnedHandle file(CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL));
    if (!file.IsHeld())
        return "(no output file)";
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    std::wstring program = std::wstring(system) + L"\\uninstaller.exe";
    std::wstring command = L"\"" + program + L"\" --list";
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = file.Get();
    startup.hStdError = file.Get();
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION info;
    // CreateProcessW may write into its command line, so it gets a mutable, null-ended copy.
    std::vector<wchar_t> buffer(command.begin(), command.end());
    buffer.push_back(L'\0');
    BOOL started = CreateProcessW(program.c_str(), buffer.data(), NULL, NULL, TRUE, 0, NULL, NULL,
                                  &startup, &info);
    // The child holds its own inherited handle by now; this one is closed whether or not the start
    // succeeded.
    file.Reset(NULL);
    if (!started)
        return "(uninstaller --list does not start)";
    OwnedHandle thread(info.hThread), process(info.hProcess);
    // The output is complete only once the program has ended, so the wait has to come before the
    // read.
    WaitForSingleObject(process.Get(), ExitCeiling);
    std::string text;
    driver::ReadWholeFile(output, text);
    return text;
}

namespace
{

BOOL CALLBACK CollectVisible(HWND window, LPARAM lParam)
{
    if (IsWindowVisible(window))
        reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(window);
    // TRUE keeps the enumeration going; FALSE would end it at this window.
    return TRUE;
}

std::vector<HWND> VisibleWindows()
{
    std::vector<HWND> windows;
    EnumWindows(CollectVisible, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

std::wstring ClassOf(HWND window)
{
    wchar_t name[256] = L"";
    GetClassNameW(window, name, 256);
    return name;
}

} // namespace

// Remembers the windows already on screen, so that FindBox reports only later ones. The object
// must therefore exist before the removal starts. From there the order is Start or
// StartFromSystemList, then WaitForBox and Answer for each box, then the exit codes.
UninstallRun::UninstallRun() : known(VisibleWindows()) {}

UninstallRun::~UninstallRun()
{
    for (const OwnedHandle& process : boxProcesses)
    {
        // A zero wait only asks: WAIT_TIMEOUT means the process is still running, and one that has
        // ended is left alone.
        if (process.IsHeld() && WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT)
            TerminateProcess(process.Get(), 99); // a failed test left it waiting
    }
    if (started.process.IsHeld())
    {
        driver::WaitForExit(started, 0);
        driver::Close(started);
    }
}

::testing::AssertionResult UninstallRun::Start(const std::wstring& commandLine)
{
    started = driver::StartCommandLine(commandLine);
    if (!started.process.IsHeld())
        return ::testing::AssertionFailure() << "cannot start " << driver::Narrow(commandLine)
                                             << " (error " << GetLastError() << ")";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult UninstallRun::StartFromSystemList()
{
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    std::wstring program = std::wstring(system) + L"\\uninstaller.exe";
    return Start(L"\"" + program + L"\" --remove " + identity::UninstallKey());
}

::testing::AssertionResult UninstallRun::WaitForBox(UninstallerBox& box)
{
    return FindBox(box, false, StartCeiling);
}

::testing::AssertionResult UninstallRun::WaitForAnyBox(UninstallerBox& box, DWORD milliseconds)
{
    return FindBox(box, true, milliseconds);
}

::testing::AssertionResult UninstallRun::FindBox(UninstallerBox& box, bool anyCaption,
                                                 DWORD milliseconds)
{
    DWORD start = GetTickCount();
    // The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
    // 32 milliseconds.
    while (GetTickCount() - start < milliseconds)
    {
        for (HWND window : VisibleWindows())
        {
            if (std::find(known.begin(), known.end(), window) != known.end())
                continue;
            // Noted before it is judged, so each window is looked at once. This is also what makes
            // the next wait pass over a box already returned and find the one after it.
            known.push_back(window);
            DWORD processId = 0;
            GetWindowThreadProcessId(window, &processId);
            std::wstring caption = driver::WindowText(window);
            // "#32770" is the window class of Windows dialogs, message boxes included. The caption
            // counts only when the caller wants the uninstaller's own box.
            if (ClassOf(window) != L"#32770" ||
                (!anyCaption && caption != expected::UninstallerCaption()))
            {
                // Windows that do not fit are kept with class, caption and process, so a test can
                // tell what else appeared.
                otherWindows.push_back("\"" + driver::Narrow(ClassOf(window)) + "\" \"" +
                                       driver::Narrow(caption) + "\" of process " +
                                       std::to_string(processId));
                continue;
            }
            // Clears what an earlier use of the same variable left.
            box = UninstallerBox();
            box.window = window;
            box.processId = processId;
            // The right to end it too: a run that stops must not leave it waiting.
            boxProcesses.emplace_back(OpenProcess(
                SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, processId));
            // A borrowed handle: boxProcesses owns it, so it is good only while this UninstallRun
            // lives.
            box.process = boxProcesses.back().Get();
            // Settling comes before the reading, so that text, owner and icon are taken from a
            // finished box.
            driver::Settle(window, StepCeiling);
            box.view = driver::ReadMessageBox(window);
            box.hasOwner = GetWindow(window, GW_OWNER) != NULL;
            box.icon = ShownSystemIcon(window, StepCeiling);
            boxes.push_back(box);
            return ::testing::AssertionSuccess();
        }
        Sleep(5);
    }
    return ::testing::AssertionFailure()
           << (anyCaption ? "no box appeared" : "no box of the uninstaller appeared");
}

::testing::AssertionResult UninstallRun::Answer(UninstallerBox& box, int button)
{
    // Checked first, as a click on an absent button would only show up later as a box that stays.
    if (GetDlgItem(box.window, button) == NULL)
        return ::testing::AssertionFailure() << "the box has no button " << button;
    driver::Click(box.window, button);
    DWORD start = GetTickCount();
    // A box counts as closed when it is destroyed or merely hidden.
    while (IsWindow(box.window) && IsWindowVisible(box.window))
    {
        if (GetTickCount() - start >= StepCeiling)
            return ::testing::AssertionFailure() << "the box stays after the click";
        Sleep(5);
    }
    return ::testing::AssertionSuccess();
}

// Gives -1 when there is no process handle or the process has not ended within ExitCeiling. The
// handle was opened while the box was up, so the code can still be read after the process is gone.
long UninstallRun::ExitCodeOf(UninstallerBox& box)
{
    if (box.process == NULL || WaitForSingleObject(box.process, ExitCeiling) != WAIT_OBJECT_0)
        return -1;
    DWORD code = 0;
    GetExitCodeProcess(box.process, &code);
    return static_cast<long>(code);
}

long UninstallRun::ExitCode()
{
    return driver::WaitForExit(started, ExitCeiling);
}

// Plays a whole removal: start, Yes in the first box, OK in the second. Each step runs only if
// those before it succeeded, so removal.walk keeps the first failure. An empty command starts the
// removal from the system's list.
void RemoveWithYes(Removal& removal, const std::wstring& command, bool startedEndsFirst)
{
    // Lives only for this call, so afterwards the process handles inside removal.confirm and
    // removal.result must not be used; the ids and the texts read remain good.
    UninstallRun run;
    removal.walk = command.empty() ? run.StartFromSystemList() : run.Start(command);
    if (removal.walk)
        removal.walk = run.WaitForBox(removal.confirm);
    if (removal.walk)
        removal.walk = run.Answer(removal.confirm, IDYES);
    if (removal.walk && startedEndsFirst)
    {
        // Falls between the Yes and the wait for the result box, so the snapshot shows the machine
        // once the started process has ended, or the wait for it has run out.
        removal.startedEndedFirst =
            WaitForSingleObject(run.started.process.Get(), ExitCeiling) == WAIT_OBJECT_0;
        removal.whenStartedEnded = TakeSnapshot();
    }
    if (removal.walk)
        removal.walk = run.WaitForBox(removal.result);
    removal.windowsBetween = run.otherWindows;
    // Taken before the OK, while the process showing the result box is still held up by it;
    // afterwards its folder may be gone.
    removal.copiesDuringResult = CopyFolders();
    if (removal.walk && removal.whileResultShows != nullptr)
        removal.whileResultShows(removal.whileResultArgument);
    if (removal.walk)
        removal.walk = run.Answer(removal.result, IDOK);
    // The exit codes come after the last answer, since a process waiting in its box cannot end.
    // They are collected after a failed step too.
    removal.installedExit = run.ExitCodeOf(removal.confirm);
    removal.copyExit = run.ExitCodeOf(removal.result);
    removal.startedExit = run.ExitCode();
}

// Compares the text without regard to case and resolves nothing: "C:\A" equals "c:\a", but "C:\A\"
// does not.
bool SamePathText(const std::wstring& a, const std::wstring& b)
{
    return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

::testing::AssertionResult BoxReads(const UninstallerBox& box, const std::wstring& text,
                                    const char* icon)
{
    // The checks stop at the first mismatch, so a wrong caption hides a wrong text or icon.
    if (box.view.caption != expected::UninstallerCaption())
        return ::testing::AssertionFailure()
               << "caption \"" << driver::Narrow(box.view.caption) << "\"";
    if (box.view.text != text)
        return ::testing::AssertionFailure() << "text \"" << driver::Narrow(box.view.text)
                                             << "\", expected \"" << driver::Narrow(text) << "\"";
    if (box.icon != icon)
        return ::testing::AssertionFailure() << "icon " << box.icon << ", expected " << icon;
    if (box.hasOwner)
        return ::testing::AssertionFailure() << "the box has an owner window";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult FirstBoxAnswered(const std::wstring& text, const char* icon, int button,
                                            long exitCode)
{
    UninstallRun uninstall;
    UninstallerBox box;
    ::testing::AssertionResult step = uninstall.Start(RegisteredUninstallCommand());
    if (step)
        step = uninstall.WaitForBox(box);
    if (step)
        step = BoxReads(box, text, icon);
    if (step)
        step = uninstall.Answer(box, button);
    // Waited for even after a failed step, while the run still holds the process.
    long code = uninstall.ExitCode();
    // The exit code is judged only when all steps went well, so an earlier failure keeps its own
    // message.
    if (step && code != exitCode)
        return ::testing::AssertionFailure()
               << "the removal ended with " << code << ", not " << exitCode;
    return step;
}

} // namespace e2e
