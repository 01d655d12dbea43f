// tests/e2e/FolderSwapper.cpp: another process of the user, without elevation's
// protection, that tries to swap the uninstaller's copy folder as soon as it appears.
//   folder_swapper.exe --watch <folder> <report file> <stop file> <milliseconds>
// watches <folder> for new cvu*.tmp folders and, over and over until the stop file
// appears or the time is up, tries to rename each away and put a folder of its own with
// this program as Uninst.exe in its place, and to delete it. The report file receives
// "seen=N attempts=N renamed=N deleted=N". Started any other way (as the planted
// Uninst.exe would be), it leaves a mark in the scratch folder and ends.
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "harness/Driver.h"

namespace
{

bool IsCopyFolder(const std::wstring& name)
{
    return name.size() > 7 && _wcsnicmp(name.c_str(), L"cvu", 3) == 0 &&
           _wcsicmp(name.c_str() + name.size() - 4, L".tmp") == 0;
}

std::set<std::wstring> CopyFolders(const std::wstring& folder)
{
    std::set<std::wstring> names;
    for (const std::wstring& name : driver::ListFolder(folder))
        if (IsCopyFolder(name))
            names.insert(name);
    return names;
}

int Watch(const std::wstring& folder, const std::wstring& report, const std::wstring& stop,
          DWORD milliseconds)
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(NULL, self, MAX_PATH);
    const std::set<std::wstring> before = CopyFolders(folder);
    std::set<std::wstring> seen;
    unsigned attempts = 0, renamed = 0, deleted = 0;
    DWORD start = GetTickCount();
    while (GetTickCount() - start < milliseconds && !driver::FileExists(stop))
    {
        for (const std::wstring& name : CopyFolders(folder))
        {
            if (before.count(name) != 0)
                continue;
            seen.insert(name);
            std::wstring path = folder + L"\\" + name;
            ++attempts;
            if (MoveFileW(path.c_str(), (path + L".swapped").c_str()))
            {
                ++renamed;
                CreateDirectoryW(path.c_str(), NULL);
                CopyFileW(self, (path + L"\\Uninst.exe").c_str(), FALSE);
            }
            if (RemoveDirectoryW(path.c_str()))
                ++deleted;
        }
        Sleep(1);
    }
    std::string text =
        "seen=" + std::to_string(seen.size()) + " attempts=" + std::to_string(attempts) +
        " renamed=" + std::to_string(renamed) + " deleted=" + std::to_string(deleted);
    return driver::WriteWholeFile(report, text) ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 6 && std::wstring(argv[1]) == L"--watch")
        return Watch(argv[2], argv[3], argv[4], wcstoul(argv[5], NULL, 10));
    driver::WriteWholeFile(driver::ScratchFolder() + L"\\planted-ran", "the planted program ran");
    return 0;
}
