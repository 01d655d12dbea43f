// tests/e2e/Uninstall.cpp: see Uninstall.h.
#include "e2e/Uninstall.h"

#include <shlobj.h>

#include <algorithm>
#include <set>

#include "e2e/Boxes.h"
#include "e2e/Scenario.h"

namespace e2e
{

::testing::AssertionResult InstallProduct()
{
    SetupRun setup;
    ::testing::AssertionResult step = StartSetup(setup);
    if (step)
        step = WaitForWizard(setup);
    if (step)
        step = InstallUntil(setup, Complete);
    if (step)
        step = Close(setup);
    long code = WaitForExit(setup);
    if (step && code != 0)
        return ::testing::AssertionFailure() << "the setup ended with " << code;
    return step;
}

std::wstring RegisteredUninstallCommand()
{
    RegistryValues values;
    if (!ReadKey(HKEY_LOCAL_MACHINE, UninstallKeyPath, values) ||
        values.count(L"UninstallString") == 0 || values[L"UninstallString"].type != REG_SZ)
        return L"";
    return reinterpret_cast<const wchar_t*>(values[L"UninstallString"].data.data());
}

const expected::UninstallerTexts& UninstallerTexts()
{
    return ExpectedLanguage() == Japanese ? expected::JapaneseUninstallerTexts
                                          : expected::EnglishUninstallerTexts;
}

namespace
{

void AddTree(const std::wstring& folder, const std::wstring& prefix, std::vector<std::wstring>& out)
{
    for (const std::wstring& name : driver::ListFolder(folder))
    {
        std::wstring path = folder + L"\\" + name;
        DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        {
            out.push_back(prefix + name + L"\\");
            AddTree(path, prefix + name + L"\\", out);
        }
        else
        {
            out.push_back(prefix + name);
        }
    }
}

std::vector<std::wstring> Tree(const std::wstring& folder)
{
    std::vector<std::wstring> entries;
    AddTree(folder, L"", entries);
    return entries;
}

std::wstring TempFolder()
{
    wchar_t temp[MAX_PATH];
    DWORD length = GetTempPathW(MAX_PATH, temp);
    if (length > 0 && temp[length - 1] == L'\\')
        temp[length - 1] = L'\0';
    return temp;
}

void CompareTrees(const char* area, const std::vector<std::wstring>& before,
                  const std::vector<std::wstring>& after, std::string& out)
{
    std::set<std::wstring> was(before.begin(), before.end());
    std::set<std::wstring> is(after.begin(), after.end());
    for (const std::wstring& entry : was)
        if (is.count(entry) == 0)
            out += std::string("\n  ") + area + ": gone " + driver::Narrow(entry);
    for (const std::wstring& entry : is)
        if (was.count(entry) == 0)
            out += std::string("\n  ") + area + ": new " + driver::Narrow(entry);
}

void CompareValues(const char* key, const RegistryValues& before, const RegistryValues& after,
                   std::string& out)
{
    for (const auto& value : before)
    {
        auto found = after.find(value.first);
        if (found == after.end())
            out += std::string("\n  ") + key + ": gone value " + driver::Narrow(value.first);
        else if (found->second.type != value.second.type || found->second.data != value.second.data)
            out += std::string("\n  ") + key + ": changed value " + driver::Narrow(value.first);
    }
    for (const auto& value : after)
        if (before.count(value.first) == 0)
            out += std::string("\n  ") + key + ": new value " + driver::Narrow(value.first);
}

void CompareFlag(const char* what, bool before, bool after, std::string& out)
{
    if (before != after)
        out += std::string("\n  ") + what + (after ? ": now there" : ": now gone");
}

} // namespace

MachineState TakeSnapshot()
{
    MachineState state;
    state.programFiles = Tree(ShellFolder(CSIDL_PROGRAM_FILES));
    state.programs = Tree(ShellFolder(CSIDL_PROGRAMS));
    state.desktop = Tree(ShellFolder(CSIDL_DESKTOP));
    state.temp = Tree(TempFolder());
    state.settingsKey = ReadKey(HKEY_CURRENT_USER, SettingsKeyPath, state.settingsValues);
    state.makerSettingsKey = KeyExists(HKEY_CURRENT_USER, L"Software\\tolva");
    state.uninstallKey = ReadKey(HKEY_LOCAL_MACHINE, UninstallKeyPath, state.uninstallValues);
    state.uninstallKey64 =
        RunsOn64BitWindows() && KeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath, KEY_WOW64_64KEY);
    return state;
}

std::string Differences(const MachineState& before, const MachineState& after)
{
    std::string out;
    CompareTrees("Program Files", before.programFiles, after.programFiles, out);
    CompareTrees("Start-menu programs", before.programs, after.programs, out);
    CompareTrees("desktop", before.desktop, after.desktop, out);
    CompareTrees("TEMP", before.temp, after.temp, out);
    CompareFlag("HKCU\\Software\\tolva\\Corvane", before.settingsKey, after.settingsKey, out);
    CompareValues("HKCU\\Software\\tolva\\Corvane", before.settingsValues, after.settingsValues,
                  out);
    CompareFlag("HKCU\\Software\\tolva", before.makerSettingsKey, after.makerSettingsKey, out);
    CompareFlag("the uninstall key", before.uninstallKey, after.uninstallKey, out);
    CompareValues("the uninstall key", before.uninstallValues, after.uninstallValues, out);
    CompareFlag("the uninstall key in the 64-bit view", before.uninstallKey64, after.uninstallKey64,
                out);
    return out;
}

std::vector<std::wstring> PendingRemovals()
{
    std::vector<std::wstring> paths;
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return paths;
    std::vector<wchar_t> data(65536);
    DWORD size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    DWORD type = 0;
    LONG result = RegQueryValueExW(key, L"PendingFileRenameOperations", NULL, &type,
                                   reinterpret_cast<BYTE*>(data.data()), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_MULTI_SZ)
        return paths;
    // Pairs of source and destination; an empty destination removes the source.
    std::vector<std::wstring> strings;
    const wchar_t* end = data.data() + size / sizeof(wchar_t);
    for (const wchar_t* p = data.data(); p < end; p += wcslen(p) + 1)
        strings.push_back(p);
    for (size_t i = 0; i + 1 < strings.size(); i += 2)
    {
        std::wstring source = strings[i];
        if (source.compare(0, 4, L"\\??\\") == 0)
            source = source.substr(4);
        if (!source.empty() && strings[i + 1].empty())
            paths.push_back(source);
    }
    return paths;
}

::testing::AssertionResult Restart()
{
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    driver::Process boot = driver::Start(std::wstring(system) + L"\\wineboot.exe", L"-r");
    if (boot.process == NULL)
        return ::testing::AssertionFailure() << "wineboot does not start";
    long code = driver::WaitForExit(boot, 60000);
    driver::Close(boot);
    if (code != 0)
        return ::testing::AssertionFailure() << "wineboot -r ended with " << code;
    return ::testing::AssertionSuccess();
}

std::string ListedPrograms()
{
    static int run = 0;
    std::wstring output = driver::ScratchFolder() + L"\\list-" + std::to_wstring(++run) + L".txt";
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), NULL, TRUE};
    HANDLE file = CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return "(no output file)";
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    std::wstring program = std::wstring(system) + L"\\uninstaller.exe";
    std::wstring command = L"\"" + program + L"\" --list";
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = file;
    startup.hStdError = file;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION info;
    std::vector<wchar_t> buffer(command.begin(), command.end());
    buffer.push_back(L'\0');
    BOOL started = CreateProcessW(program.c_str(), buffer.data(), NULL, NULL, TRUE, 0, NULL, NULL,
                                  &startup, &info);
    CloseHandle(file);
    if (!started)
        return "(uninstaller --list does not start)";
    WaitForSingleObject(info.hProcess, ExitCeiling);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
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

UninstallRun::UninstallRun() : known(VisibleWindows()) {}

UninstallRun::~UninstallRun()
{
    for (UninstallerBox& box : boxes)
    {
        if (box.process == NULL)
            continue;
        if (WaitForSingleObject(box.process, 0) == WAIT_TIMEOUT)
            TerminateProcess(box.process, 99); // a failed test left it waiting
        CloseHandle(box.process);
    }
    if (started.process != NULL)
    {
        driver::WaitForExit(started, 0);
        driver::Close(started);
    }
}

::testing::AssertionResult UninstallRun::Start(const std::wstring& commandLine)
{
    started = driver::StartCommandLine(commandLine);
    if (started.process == NULL)
        return ::testing::AssertionFailure() << "cannot start " << driver::Narrow(commandLine)
                                             << " (error " << GetLastError() << ")";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult UninstallRun::StartFromSystemList()
{
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    std::wstring program = std::wstring(system) + L"\\uninstaller.exe";
    return Start(L"\"" + program + L"\" --remove TOLVA_CorvaneVer.1.0.0");
}

::testing::AssertionResult UninstallRun::WaitForBox(UninstallerBox& box)
{
    DWORD start = GetTickCount();
    while (GetTickCount() - start < StartCeiling)
    {
        for (HWND window : VisibleWindows())
        {
            if (std::find(known.begin(), known.end(), window) != known.end())
                continue;
            known.push_back(window);
            DWORD processId = 0;
            GetWindowThreadProcessId(window, &processId);
            std::wstring caption = driver::WindowText(window);
            if (ClassOf(window) != L"#32770" || caption != expected::UninstallerCaption)
            {
                otherWindows.push_back("\"" + driver::Narrow(ClassOf(window)) + "\" \"" +
                                       driver::Narrow(caption) + "\" of process " +
                                       std::to_string(processId));
                continue;
            }
            box = UninstallerBox();
            box.window = window;
            box.processId = processId;
            box.process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, processId);
            driver::Settle(window, StepCeiling);
            box.view = driver::ReadMessageBox(window);
            box.hasOwner = GetWindow(window, GW_OWNER) != NULL;
            box.icon = ShownSystemIcon(window, StepCeiling);
            boxes.push_back(box);
            return ::testing::AssertionSuccess();
        }
        Sleep(5);
    }
    return ::testing::AssertionFailure() << "no box of the uninstaller appeared";
}

::testing::AssertionResult UninstallRun::Answer(UninstallerBox& box, int button)
{
    if (GetDlgItem(box.window, button) == NULL)
        return ::testing::AssertionFailure() << "the box has no button " << button;
    driver::Click(box.window, button);
    DWORD start = GetTickCount();
    while (IsWindow(box.window) && IsWindowVisible(box.window))
    {
        if (GetTickCount() - start >= StepCeiling)
            return ::testing::AssertionFailure() << "the box stays after the click";
        Sleep(5);
    }
    return ::testing::AssertionSuccess();
}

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

bool SamePathText(const std::wstring& a, const std::wstring& b)
{
    return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

::testing::AssertionResult BoxReads(const UninstallerBox& box, const std::wstring& text,
                                    const char* icon)
{
    if (box.view.caption != expected::UninstallerCaption)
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

} // namespace e2e
