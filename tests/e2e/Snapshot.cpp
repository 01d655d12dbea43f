// tests/e2e/Snapshot.cpp: see Uninstall.h (what the machine holds, and the restart).
#include "e2e/Uninstall.h"

#include <shlobj.h>

#include <algorithm>
#include <set>

#include "common/Owned.h"

namespace e2e
{

// Records what the machine holds as plain lists, flags and value maps, so that two recordings can
// be compared as text. TakeSnapshot fills a MachineState from folder trees and registry keys, and
// Differences sets two of them side by side through the Compare helpers, which all append to one
// string. CopyFolders and PendingRemovals look at single traces an uninstaller can leave, and
// Restart runs Wine's boot program. Nothing is cached: each call reads the machine as it is at
// that moment, so a caller must take its "before" state ahead of the change.
std::wstring TempPath()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return temp;
}

// Gives 0 for a path that cannot be read, the same as for an empty file, so a 0 alone does not
// prove the file exists.
ULONGLONG FileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    return (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::vector<CopyFolder> CopyFolders()
{
    std::vector<CopyFolder> found;
    const std::wstring place = ProgramTempPath();
    // Folders only, told by the listing itself: a test may fill the place with files
    // of those names, and asking after each would cost seconds under Wine.
    WIN32_FIND_DATAW data;
    // The name is appended directly, so ProgramTempPath() has to end in a backslash.
    OwnedFind find(FindFirstFileW((place + L"cvu*").c_str(), &data));
    if (!find.IsHeld())
        return found;
    std::vector<std::wstring> names;
    do
    {
        const size_t length = lstrlenW(data.cFileName);
        // The pattern cannot demand the ending, and Windows may match it against short names too,
        // so the long name is checked again. "cvu" and ".tmp" make 7 characters; more than 7 means
        // something stands between them: "cvu1.tmp" passes, "cvu.tmp" does not.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && length > 7 &&
            _wcsnicmp(data.cFileName, L"cvu", 3) == 0 &&
            _wcsicmp(data.cFileName + length - 4, L".tmp") == 0)
            names.push_back(data.cFileName);
    } while (FindNextFileW(find.Get(), &data));
    find.Reset(INVALID_HANDLE_VALUE);
    // The listing order depends on the file system; sorting makes the result the same for the same
    // folders.
    std::sort(names.begin(), names.end());
    for (const std::wstring& name : names)
    {
        CopyFolder folder = {place + name, driver::ListFolder(place + name), {}};
        // Keeps sizes parallel to files: sizes[i] belongs to files[i].
        for (const std::wstring& file : folder.files)
            folder.sizes.push_back(FileSize(folder.path + L"\\" + file));
        found.push_back(folder);
    }
    return found;
}

namespace
{

// Walks depth first, putting a folder ahead of its contents. Paths are relative to the starting
// folder, so "a" holding "b.txt" gives "a\" and then "a\b.txt".
void AddTree(const std::wstring& folder, const std::wstring& prefix, std::vector<std::wstring>& out)
{
    for (const std::wstring& name : driver::ListFolder(folder))
    {
        std::wstring path = folder + L"\\" + name;
        DWORD attributes = GetFileAttributesW(path.c_str());
        // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included. Without the first
        // test, an entry that vanished since the listing would be walked as a folder; now it is
        // listed as a file.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        {
            // The closing backslash keeps a folder distinct from a file of the same name, so
            // replacing one by the other shows up as a difference.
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

// Compares names only: a file whose contents changed goes unnoticed, and a renamed one is reported
// as both gone and new.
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
    state.temp = Tree(TempPath());
    state.programTemp = Tree(ProgramTempPath());
    state.settingsKey = ReadKey(HKEY_CURRENT_USER, SettingsKeyPath(), state.settingsValues);
    state.makerSettingsKey = KeyExists(HKEY_CURRENT_USER, L"Software\\tolva");
    state.uninstallKey = ReadKey(HKEY_LOCAL_MACHINE, UninstallKeyPath(), state.uninstallValues);
    // On 32-bit Windows the flag stays false in both snapshots, so it never counts as a difference
    // there.
    state.uninstallKey64 =
        RunsOn64BitWindows() && KeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath(), KEY_WOW64_64KEY);
    return state;
}

// Returns an empty string when nothing differs. Each difference starts with its own line break, so
// the text can follow directly after a test message. A field added to TakeSnapshot needs a
// comparison here too, or its changes pass silently.
std::string Differences(const MachineState& before, const MachineState& after)
{
    std::string out;
    CompareTrees("Program Files", before.programFiles, after.programFiles, out);
    CompareTrees("Start-menu programs", before.programs, after.programs, out);
    CompareTrees("desktop", before.desktop, after.desktop, out);
    CompareTrees("TEMP", before.temp, after.temp, out);
    CompareTrees("Windows Temp", before.programTemp, after.programTemp, out);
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

// Lists the paths Windows is to delete at the next start. An absent value, or one of another type,
// gives an empty list.
std::vector<std::wstring> PendingRemovals()
{
    std::vector<std::wstring> paths;
    OwnedKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0,
                      KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS)
        return paths;
    std::vector<wchar_t> data(65536);
    DWORD size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    DWORD type = 0;
    LONG result = RegQueryValueExW(key.Get(), L"PendingFileRenameOperations", NULL, &type,
                                   reinterpret_cast<BYTE*>(data.data()), &size);
    key.Reset(NULL);
    if (result != ERROR_SUCCESS || type != REG_MULTI_SZ)
        return paths;
    // Pairs of source and destination; an empty destination removes the source.
    std::vector<std::wstring> strings;
    // The query has set size to the bytes actually stored, so the walk stops at the data's end and
    // not at the buffer's.
    const wchar_t* end = data.data() + size / sizeof(wchar_t);
    // An empty string is a meaningful destination here, so the walk must not stop at the first one
    // as it would in an ordinary string list.
    for (const wchar_t* p = data.data(); p < end; p += wcslen(p) + 1)
        strings.push_back(p);
    for (size_t i = 0; i + 1 < strings.size(); i += 2)
    {
        std::wstring source = strings[i];
        if (source.compare(0, 4, L"\\??\\") == 0)
            source = source.substr(4);
        // A filled destination means a rename, which is no removal.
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
    if (!boot.process.IsHeld())
        return ::testing::AssertionFailure() << "wineboot does not start";
    long code = driver::WaitForExit(boot, 60000);
    // Closed before the code is judged, so both outcomes release the process.
    driver::Close(boot);
    if (code != 0)
        return ::testing::AssertionFailure() << "wineboot -r ended with " << code;
    return ::testing::AssertionSuccess();
}

} // namespace e2e
