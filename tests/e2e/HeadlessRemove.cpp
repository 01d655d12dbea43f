// tests/e2e/HeadlessRemove.cpp: removes Corvane as the system does, for scripts/run.sh
// --remove on a machine without a display, and reports what is left.
//   headless_remove [--identity ENV-FILE] SHOT-FOLDER REPORT-FILE   removes, then reports
//   headless_remove [--identity ENV-FILE] --left REPORT-FILE        only reports what is left
// ENV-FILE, a tree's identity.env, names the version to remove when it is not the
// driver's own. Other versions of the product stay installed side by side, and the
// report names them; the settings key they share is theirs then, not left over.
// The removal starts Wine's `uninstaller --remove TOLVA_CorvaneVer.1.0.0`, which runs
// the uninstall entry's command line, and answers every dialog box that comes, of
// whichever uninstaller (a publisher's own Uninst.exe shows boxes of its own), as a
// person goes on: Yes, else OK, else the box's default button; until a box that
// offers no way back has been answered and its process has ended (that box may come
// after Wine's program has returned). It gives up, and says what it saw, after
// BoxLimit boxes or RemovalCeiling. Each box is photographed first (Photo.h) as
// <n>-<role>.png. Exit code 0 when the removal was confirmed, ran to its end and
// nothing of Corvane is left.
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/Owned.h"
#include "e2e/Machine.h"
#include "e2e/Photo.h"
#include "e2e/Scenario.h"
#include "e2e/Uninstall.h"
#include "harness/Identity.h"

namespace
{

using namespace e2e;

// A box whose process still runs this long after its answer has more to say.
const DWORD BoxProcessGrace = 5000;

void AddTree(const std::wstring& folder, std::string& left)
{
    for (const std::wstring& name : driver::ListFolder(folder))
    {
        std::wstring path = folder + L"\\" + name;
        DWORD attributes = GetFileAttributesW(path.c_str());
        bool isFolder =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
        left += std::string(isFolder ? "  folder   " : "  file     ") + driver::Narrow(path) + "\n";
        if (isFolder)
            AddTree(path, left);
    }
}

bool FolderExists(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A key that exists and holds neither values nor subkeys.
bool KeyIsEmpty(HKEY root, const wchar_t* path)
{
    OwnedKey key;
    if (RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, key.Receive()) !=
        ERROR_SUCCESS)
        return false;
    DWORD subkeys = 0, values = 0;
    LONG result = RegQueryInfoKeyW(key.Get(), NULL, NULL, NULL, &subkeys, NULL, NULL, &values, NULL,
                                   NULL, NULL, NULL);
    return result == ERROR_SUCCESS && subkeys == 0 && values == 0;
}

// A text value of the key, without its terminating null; empty when it has none.
std::wstring TextValue(const RegistryValues& values, const wchar_t* name)
{
    RegistryValues::const_iterator value = values.find(name);
    if (value == values.end() || value->second.type != REG_SZ)
        return L"";
    std::wstring text(reinterpret_cast<const wchar_t*>(value->second.data.data()),
                      value->second.data.size() / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return text;
}

// The display names and keys of the product's other versions still listed among the
// installed programs, one line each. Every version's setup is a 32-bit program that
// writes its entry without a view flag, as this driver reads: the same view. An entry
// counts when its key is the maker's and product's names followed by its own display
// version, and its publisher is the maker.
std::string OtherVersions()
{
    std::string others;
    OwnedKey list;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, identity::UninstallListPath, 0, KEY_ENUMERATE_SUB_KEYS,
                      list.Receive()) != ERROR_SUCCESS)
        return others;
    const std::wstring prefix = identity::UninstallKeyPrefix();
    wchar_t name[256];
    for (DWORD index = 0;; ++index)
    {
        DWORD length = 256;
        if (RegEnumKeyExW(list.Get(), index, name, &length, NULL, NULL, NULL, NULL) !=
            ERROR_SUCCESS)
            break;
        std::wstring key = name;
        if (key.size() <= prefix.size() ||
            _wcsnicmp(key.c_str(), prefix.c_str(), prefix.size()) != 0 ||
            _wcsicmp(key.c_str(), identity::UninstallKey().c_str()) == 0)
            continue;
        RegistryValues values;
        if (ReadKey(HKEY_LOCAL_MACHINE, std::wstring(identity::UninstallListPath) + L"\\" + key,
                    values) &&
            TextValue(values, L"Publisher") == identity::Maker() &&
            TextValue(values, L"DisplayVersion") == key.substr(prefix.size()))
            others += "  " + driver::Narrow(TextValue(values, L"DisplayName")) + " (" +
                      driver::Narrow(key) + ")\n";
    }
    return others;
}

// Every file, folder, shortcut and registry key of the installation that is still
// there, one line each; empty when none is. The maker's folder and key count only
// when nothing else is in them: they may belong to other products too; the settings
// key only when no other version is installed, whose key it is too.
std::string WhatIsLeft(bool othersInstalled)
{
    std::string left;
    if (FolderExists(InstallFolder()))
    {
        left += "  folder   " + driver::Narrow(InstallFolder()) + "\n";
        AddTree(InstallFolder(), left);
    }
    else if (FolderExists(MakerFolder()) && driver::ListFolder(MakerFolder()).empty())
    {
        left += "  folder   " + driver::Narrow(MakerFolder()) + "\n";
    }
    const int shortcutFolders[2] = {CSIDL_PROGRAMS, CSIDL_DESKTOP};
    for (int csidl : shortcutFolders)
        if (driver::FileExists(ShortcutPath(csidl)))
            left += "  shortcut " + driver::Narrow(ShortcutPath(csidl)) + "\n";
    if (!othersInstalled)
    {
        if (KeyExists(HKEY_CURRENT_USER, SettingsKeyPath()))
            left += "  registry HKEY_CURRENT_USER\\" + driver::Narrow(SettingsKeyPath()) + "\n";
        else if (KeyIsEmpty(HKEY_CURRENT_USER, L"Software\\tolva"))
            left += "  registry HKEY_CURRENT_USER\\Software\\tolva\n";
    }
    if (KeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath()))
        left += "  registry HKEY_LOCAL_MACHINE\\" + driver::Narrow(UninstallKeyPath()) + "\n";
    if (RunsOn64BitWindows() && KeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath(), KEY_WOW64_64KEY))
        left += "  registry HKEY_LOCAL_MACHINE\\" + driver::Narrow(UninstallKeyPath()) +
                " (64-bit view)\n";
    return left;
}

// A path in or below the maker's folder.
bool InProductFolders(const std::wstring& path)
{
    const std::wstring folder = MakerFolder();
    return path.size() >= folder.size() &&
           _wcsnicmp(path.c_str(), folder.c_str(), folder.size()) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == L'\\');
}

std::string ReportLeft(bool& nothingLeft)
{
    // Only what is still there waits for the restart. A delete of a file already gone
    // does nothing then, unless the file is made again: one in the product's folders
    // would take a later installation's file, and counts as left.
    std::string waiting, stale;
    for (const std::wstring& path : PendingRemovals())
    {
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            waiting += "  " + driver::Narrow(path) + "\n";
        else if (InProductFolders(path))
            stale += "  " + driver::Narrow(path) + "\n";
    }
    const std::string others = OtherVersions();
    std::string left = WhatIsLeft(!others.empty());
    nothingLeft = left.empty() && stale.empty();
    // With other versions beside it, the one removed is named.
    const std::string whose =
        others.empty() ? std::string("Corvane") : driver::Narrow(identity::SetupTitle());
    std::string report;
    if (nothingLeft)
        report = "Nothing of " + whose + " is left.\n";
    else if (!left.empty())
        report = "Left of " + whose + " after the removal:\n" + left;
    if (!others.empty())
        report += "Still installed, side by side (each removed by its own entry; they keep the "
                  "settings key HKEY_CURRENT_USER\\" +
                  driver::Narrow(SettingsKeyPath()) + "):\n" + others;
    if (!stale.empty())
        report += "Deleted at the next restart although already gone (a new installation would "
                  "lose it):\n" +
                  stale;
    if (!waiting.empty())
        report += "Removed at the next restart (wineboot -r under Wine):\n" + waiting;
    return report;
}

// A box's text as indented lines of the report.
std::string Indented(const std::wstring& text)
{
    std::string out = "  ";
    for (char c : driver::Narrow(text))
    {
        if (c == '\r')
            continue;
        out += c;
        if (c == '\n')
            out += "  ";
    }
    return out + "\n";
}

// Enough for any uninstaller a person would ship: more means it asks in circles.
const int BoxLimit = 20;
// The whole removal, however many boxes it shows.
const DWORD RemovalCeiling = 300000;

BOOL CALLBACK FindDefaultButton(HWND child, LPARAM lParam)
{
    wchar_t name[16] = L"";
    GetClassNameW(child, name, 16);
    LONG style = GetWindowLongW(child, GWL_STYLE);
    if (_wcsicmp(name, L"Button") == 0 && (style & 0x0F) == BS_DEFPUSHBUTTON &&
        IsWindowVisible(child) && IsWindowEnabled(child))
    {
        *reinterpret_cast<int*>(lParam) = GetDlgCtrlID(child);
        return FALSE;
    }
    return TRUE;
}

// The button a person presses to go on: Yes, else OK, else the box's default one
// (the dialog's own answer, else the button drawn as the default).
int GoOnButton(HWND box)
{
    if (GetDlgItem(box, IDYES) != NULL)
        return IDYES;
    if (GetDlgItem(box, IDOK) != NULL)
        return IDOK;
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutW(box, DM_GETDEFID, 0, 0, SMTO_ABORTIFHUNG, StepCeiling, &answer) &&
        HIWORD(answer) == DC_HASDEFID && GetDlgItem(box, LOWORD(answer)) != NULL)
        return LOWORD(answer);
    int button = 0;
    EnumChildWindows(box, FindDefaultButton, reinterpret_cast<LPARAM>(&button));
    return button;
}

std::string ButtonName(HWND box, int button)
{
    if (button == IDYES)
        return "Yes";
    if (button == IDOK)
        return "OK";
    wchar_t text[64] = L"";
    GetDlgItemTextW(box, button, text, 64);
    std::wstring plain;
    for (const wchar_t* c = text; *c != L'\0'; ++c)
        if (*c != L'&')
            plain += *c;
    return "\"" + driver::Narrow(plain) + "\"";
}

// A box asks when it offers a way back besides the way on.
bool Asks(HWND box, int button)
{
    return button == IDYES || GetDlgItem(box, IDNO) != NULL || GetDlgItem(box, IDCANCEL) != NULL;
}

// Why the driver stopped, and every box and window it saw (each once, with a count).
::testing::AssertionResult GaveUp(const UninstallRun& run, const std::string& why)
{
    std::vector<std::pair<std::string, int>> seen;
    for (const UninstallerBox& box : run.boxes)
    {
        std::string line = "box \"" + driver::Narrow(box.view.caption) + "\": \"" +
                           driver::Narrow(box.view.text) + "\"";
        auto same =
            std::find_if(seen.begin(), seen.end(),
                         [&](const std::pair<std::string, int>& s) { return s.first == line; });
        if (same == seen.end())
            seen.push_back(std::make_pair(line, 1));
        else
            ++same->second;
    }
    for (const std::string& other : run.otherWindows)
        seen.push_back(std::make_pair("window " + other, 1));
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "gave up: " << why << "; it saw ";
    if (seen.empty())
        failure << "no window at all";
    for (size_t i = 0; i < seen.size(); ++i)
    {
        failure << (i == 0 ? "" : ", ") << seen[i].first;
        if (seen[i].second > 1)
            failure << " (" << seen[i].second << " times)";
    }
    return failure;
}

// Answers the boxes until the removal's last one; `confirmed` when one that asked
// was answered.
::testing::AssertionResult AnswerBoxes(UninstallRun& run, const std::wstring& shots,
                                       std::string& report, bool& confirmed)
{
    confirmed = false;
    DWORD start = GetTickCount();
    for (int n = 1;; ++n)
    {
        if (n > BoxLimit)
            return GaveUp(run, "it answered " + std::to_string(BoxLimit) +
                                   " boxes and more kept coming");
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= RemovalCeiling)
            return GaveUp(run, "the removal took longer than " +
                                   std::to_string(RemovalCeiling / 1000) + " s");
        UninstallerBox box;
        ::testing::AssertionResult step =
            run.WaitForAnyBox(box, std::min(StartCeiling, RemovalCeiling - elapsed));
        if (!step)
            return GaveUp(run, n == 1 ? "no box appeared" : "no further box appeared");
        int button = GoOnButton(box.window);
        if (button == 0)
            return GaveUp(run, "a box with no button to go on");
        bool asks = Asks(box.window, button);
        const wchar_t* role = asks ? L"question" : confirmed ? L"result" : L"refusal";
        std::wstring name = std::to_wstring(n) + L"-" + role;
        step = RequestPhoto(box.window, shots, name);
        if (!step)
            return step;
        std::string whose = box.view.caption == expected::UninstallerCaption()
                                ? ""
                                : " \"" + driver::Narrow(box.view.caption) + "\"";
        report += "Box " + std::to_string(n) + " (" + box.icon + ")" + whose + ", answered " +
                  ButtonName(box.window, button) + ":\n" + Indented(box.view.text);
        step = run.Answer(box, button);
        if (!step)
            return step;
        if (asks)
        {
            confirmed = true;
            continue;
        }
        // The last box: its process ends with it. One that goes on shows another.
        if (box.process == NULL ||
            WaitForSingleObject(box.process, BoxProcessGrace) == WAIT_OBJECT_0)
            return ::testing::AssertionSuccess();
    }
}

std::string ExitLine(const char* who, long code)
{
    char line[160];
    if (code < 0)
        snprintf(line, sizeof(line), "%s did not end in time.\n", who);
    else
        snprintf(line, sizeof(line), "%s ended with exit code %ld.\n", who, code);
    return line;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const int first = identity::AdoptFromCommandLine("headless_remove", argc, argv);
    if (first < 0)
        return 2;
    if (argc - first != 2)
    {
        fprintf(stderr,
                "usage: headless_remove [--identity ENV-FILE] SHOT-FOLDER|--left REPORT-FILE\n");
        return 2;
    }
    const wchar_t* shots = argv[first];
    const wchar_t* reportFile = argv[first + 1];
    std::string report;
    bool nothingLeft = false;
    bool removed = true;
    if (wcscmp(shots, L"--left") != 0)
    {
        report += "Removing through the uninstall entry: uninstaller --remove " +
                  driver::Narrow(identity::UninstallKey()) + "\n";
        bool confirmed = false;
        ::testing::AssertionResult walk = ::testing::AssertionSuccess();
        {
            UninstallRun run;
            walk = run.StartFromSystemList();
            if (walk)
                walk = AnswerBoxes(run, shots, report, confirmed);
            for (const std::string& other : run.otherWindows)
                report += "Another window appeared: " + other + "\n";
            // After giving up the boxes' processes still wait: they are ended below.
            if (walk && !run.boxes.empty())
                report += ExitLine("The uninstaller", run.ExitCodeOf(run.boxes.back()));
            if (walk)
                report += ExitLine("Wine's uninstaller", run.ExitCode());
        }
        if (!walk)
            report += std::string("The removal stopped: ") + walk.message() + "\n";
        else if (!confirmed)
            report += "The uninstaller refused before it asked: nothing was removed.\n";
        removed = walk && confirmed;
    }
    report += ReportLeft(nothingLeft);
    if (!driver::WriteWholeFile(reportFile, report))
        return 2;
    return removed && nothingLeft ? 0 : 1;
}
