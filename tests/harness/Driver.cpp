// tests/harness/Driver.cpp: see Driver.h.
#include "harness/Driver.h"

#include "common/Owned.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>

namespace driver
{

// Gives the tests plain functions over Win32 for programs, windows, files and paths. A test
// typically starts a program, polls with its process id until a window shows up, reads or clicks
// controls through the window handle, and then collects the exit code. The window searches share
// one callback that filters by process, visibility and class. Failures come back as return values
// such as an empty string, NULL, false or -1, so callers have to check them.
std::wstring Widen(const char* utf8)
{
    // With -1 as the input length the count includes the terminating null: "abc" gives 4, and the
    // string gets 3 characters. A failed call gives 0 and so an empty string.
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, NULL, 0);
    std::wstring out(length > 0 ? length - 1 : 0, L'\0');
    if (length > 1)
        MultiByteToWideChar(CP_UTF8, 0, utf8, -1, &out[0], length);
    return out;
}

// The inverse of Widen, with the same two calls: one to measure, one to convert. The text is read
// up to its first null character, so anything after an embedded null is dropped.
std::string Narrow(const std::wstring& text)
{
    int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, NULL, 0, NULL, NULL);
    std::string out(length > 0 ? length - 1 : 0, '\0');
    if (length > 1)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], length, NULL, NULL);
    return out;
}

std::wstring WindowsPathFromUnix(const std::string& unixPath)
{
    // "/home/a" becomes "Z:\home\a". An empty path still gives "Z:", so the result cannot be used
    // to tell whether there was a path.
    std::wstring path = L"Z:" + Widen(unixPath.c_str());
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

std::wstring Environment(const wchar_t* name)
{
    wchar_t value[32768];
    DWORD length = GetEnvironmentVariableW(name, value, 32768);
    // On success the length leaves out the null; when the buffer is too small it is the size
    // needed, which is why 32768 or more counts as failure. An unset variable gives 0.
    if (length == 0 || length >= 32768)
        return L"";
    return value;
}

std::wstring PathFromEnvironment(const wchar_t* name)
{
    return WindowsPathFromUnix(Narrow(Environment(name)));
}

bool JapaneseInterface()
{
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

bool RunsOn64BitWindows()
{
    // Late-bound: Windows 2000 has no IsWow64Process.
    typedef BOOL(WINAPI * IsWow64ProcessFunction)(HANDLE, PBOOL);
    IsWow64ProcessFunction isWow64 =
        reinterpret_cast<IsWow64ProcessFunction>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process")));
    // Stays FALSE when the function is missing or the call fails, so both cases read as not
    // running under WOW64. A native 64-bit process gets false as well.
    BOOL wow64 = FALSE;
    return isWow64 != NULL && isWow64(GetCurrentProcess(), &wow64) && wow64;
}

std::wstring ScratchFolder()
{
    std::wstring unixPath = Environment(L"CORVANE_TEST_WORK");
    // Checked before the conversion, which would turn an empty value into "Z:" and hide that the
    // variable is unset.
    if (unixPath.empty())
        return L"";
    return WindowsPathFromUnix(Narrow(unixPath));
}

std::wstring ProgramTempFolder()
{
    wchar_t windows[MAX_PATH];
    UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return L"";
    return std::wstring(windows) + L"\\Temp";
}

bool IsRandomFolderName(const std::wstring& path, const std::wstring& folder, const wchar_t* prefix)
{
    std::wstring start = folder + L"\\" + prefix;
    // The name must be exactly the start, 32 digits and the 4 characters of ".tmp". With folder
    // "C:\T" and prefix "ab" the start has 7 characters, so the path must have 43. Testing the
    // length first keeps the indexing below in range.
    if (path.size() != start.size() + 32 + 4 ||
        _wcsnicmp(path.c_str(), start.c_str(), start.size()))
        return false;
    for (size_t i = start.size(); i < start.size() + 32; ++i)
        if (!iswxdigit(path[i]))
            return false;
    // Unlike the folder and prefix, the extension is compared with its letter case.
    return path.compare(path.size() - 4, 4, L".tmp") == 0;
}

namespace
{
// Common end of Start and StartCommandLine. When the program cannot be started, the result holds
// no process handle and id 0, and WaitForExit then answers -1.
Process Launch(const wchar_t* program, const std::wstring& commandLine, const wchar_t* folder)
{
    Process result;
    // CreateProcessW may write into the command line it is given, so it gets a writable,
    // null-terminated copy.
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info;
    ZeroMemory(&info, sizeof(info));
    if (CreateProcessW(program, buffer.data(), NULL, NULL, FALSE, 0, NULL, folder, &startup, &info))
    {
        // Only the process handle is passed on; the thread handle gets an owner here so that it
        // does not leak.
        OwnedHandle thread(info.hThread);
        result.process.Reset(info.hProcess);
        result.id = info.dwProcessId;
    }
    return result;
}
} // namespace

Process Start(const std::wstring& program, const std::wstring& arguments,
              const std::wstring& folder)
{
    // The quotes keep a program path with spaces together as the first argument the started
    // program sees.
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!arguments.empty())
        commandLine += L" " + arguments;
    // NULL lets the new process inherit this process's current folder.
    return Launch(program.c_str(), commandLine, folder.empty() ? NULL : folder.c_str());
}

Process StartCommandLine(const std::wstring& commandLine)
{
    // Without a program name, Windows takes the program from the first part of the command line,
    // so a path with spaces needs its own quotes there.
    return Launch(NULL, commandLine, NULL);
}

long WaitForExit(Process& process, DWORD milliseconds)
{
    if (!process.process.IsHeld())
        return -1;
    if (WaitForSingleObject(process.process.Get(), milliseconds) != WAIT_OBJECT_0)
    {
        // TerminateProcess returns before the process is really gone, so wait up to 5 more seconds
        // for its end. The caller sees -1, not the 99.
        TerminateProcess(process.process.Get(), 99);
        WaitForSingleObject(process.process.Get(), 5000);
        return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.process.Get(), &code);
    return static_cast<long>(code);
}

void Close(Process& process)
{
    // Gives up the handle only; a process that is still running is not ended by this.
    process.process.Reset(NULL);
}

namespace
{
struct WindowQuery
{
    DWORD processId;
    const wchar_t* className;
    HWND found;
};

// EnumWindows callback: TRUE goes on to the next window, FALSE stops the search. The first window
// that passes the tests is left in the query's `found`, which stays NULL when none does.
BOOL CALLBACK MatchWindow(HWND window, LPARAM lParam)
{
    WindowQuery* query = reinterpret_cast<WindowQuery*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != query->processId || !IsWindowVisible(window))
        return TRUE;
    if (query->className != NULL)
    {
        wchar_t name[256];
        if (GetClassNameW(window, name, 256) == 0 || lstrcmpiW(name, query->className) != 0)
            return TRUE;
    }
    query->found = window;
    return FALSE;
}
} // namespace

namespace
{
struct WindowList
{
    DWORD processId;
    const wchar_t* className;
    std::vector<HWND>* found;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM lParam)
{
    WindowList* list = reinterpret_cast<WindowList*>(lParam);
    // A fresh query for this one window lets MatchWindow be the only place that decides what
    // matches. Its FALSE means a match; this callback returns TRUE regardless, so the enumeration
    // reaches the remaining windows.
    WindowQuery query = {list->processId, list->className, NULL};
    if (!MatchWindow(window, reinterpret_cast<LPARAM>(&query)))
        list->found->push_back(window);
    return TRUE;
}
} // namespace

std::vector<HWND> ProcessWindows(DWORD processId, const wchar_t* className)
{
    std::vector<HWND> found;
    WindowList list = {processId, className, &found};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&list));
    return found;
}

HWND FindProcessWindow(DWORD processId, const wchar_t* className)
{
    WindowQuery query = {processId, className, NULL};
    // The return value is no use here, because EnumWindows also returns FALSE when the callback
    // stops it on a match. The query tells the outcome.
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&query));
    return query.found;
}

HWND WaitForProcessWindow(DWORD processId, const wchar_t* className, DWORD milliseconds)
{
    DWORD start = GetTickCount();
    for (;;)
    {
        HWND window = FindProcessWindow(processId, className);
        if (window != NULL)
            return window;
        // The search comes before the clock, so 0 milliseconds still gives one try. The unsigned
        // difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
        if (GetTickCount() - start >= milliseconds)
            return NULL;
        Sleep(20);
    }
}

std::wstring WindowText(HWND window)
{
    // WM_GETTEXT works across processes, where GetWindowText of a control does not.
    LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    // One more for the null, which WM_GETTEXT counts in the buffer size but not in its result; the
    // resize below cuts the string to what was really copied.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    LRESULT copied =
        SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(static_cast<size_t>(copied));
    return text;
}

std::wstring ControlText(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    // A missing control reads the same as one with empty text.
    return control != NULL ? WindowText(control) : std::wstring();
}

namespace
{
BOOL CALLBACK ReadBoxChild(HWND child, LPARAM lParam)
{
    MessageBoxView* view = reinterpret_cast<MessageBoxView*>(lParam);
    wchar_t name[64];
    if (GetClassNameW(child, name, 64) == 0 || lstrcmpiW(name, L"Static") != 0)
        return TRUE;
    LONG style = GetWindowLongW(child, GWL_STYLE);
    // The static's type is a number in the low bits, not a flag. SS_ICON is 3, so testing its bits
    // without the mask and comparison would also hit SS_CENTER (1) and SS_RIGHT (2).
    if ((style & SS_TYPEMASK) == SS_ICON)
    {
        // A hidden icon static, or one without an image, does not count as an icon.
        if (IsWindowVisible(child) && SendMessageW(child, STM_GETICON, 0, 0) != 0)
            view->hasIcon = true;
    }
    else if (view->text.empty())
    {
        view->text = WindowText(child);
    }
    return TRUE;
}
} // namespace

MessageBoxView ReadMessageBox(HWND box)
{
    // The text and icon statics carry different ids on Windows and Wine: find them by kind.
    MessageBoxView view;
    view.caption = WindowText(box);
    EnumChildWindows(box, ReadBoxChild, reinterpret_cast<LPARAM>(&view));
    view.systemModal = (GetWindowLongW(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    return view;
}

void Click(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    // Posted, so this returns before the click is handled. A sent click that opens a modal box
    // would not return until that box is closed.
    if (button != NULL)
        PostMessageW(button, BM_CLICK, 0, 0);
}

bool ClickAndWait(HWND dialog, int id, DWORD milliseconds)
{
    HWND button = GetDlgItem(dialog, id);
    if (button == NULL)
        return false;
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_NORMAL, milliseconds, &result) != 0;
}

bool Settle(HWND window, DWORD milliseconds)
{
    DWORD_PTR result = 0;
    // WM_NULL does nothing itself; an answer only shows that the window's thread has got round to
    // handling messages.
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, milliseconds, &result) != 0;
}

bool WaitUntil(bool (*predicate)(void*), void* arg, DWORD milliseconds)
{
    DWORD start = GetTickCount();
    while (!predicate(arg))
    {
        if (GetTickCount() - start >= milliseconds)
            return false;
        Sleep(20);
    }
    return true;
}

std::vector<std::wstring> ListFolder(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    OwnedFind find(FindFirstFileW((folder + L"\\*").c_str(), &data));
    // A folder that is missing or cannot be read gives an empty list, just like an empty folder.
    if (!find.IsHeld())
        return names;
    do
    {
        // RemoveTree relies on these two being left out: following "." it would call itself on the
        // same folder again and again.
        if (lstrcmpW(data.cFileName, L".") != 0 && lstrcmpW(data.cFileName, L"..") != 0)
            names.push_back(data.cFileName);
    } while (FindNextFileW(find.Get(), &data));
    std::sort(names.begin(), names.end());
    return names;
}

bool FileExists(const std::wstring& path)
{
    // Folders count as well, since they have attributes too.
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool ReadWholeFile(const std::wstring& path, std::string& bytes)
{
    OwnedCFile file(_wfopen(path.c_str(), L"rb"));
    if (!file.IsHeld())
        return false;
    // Cleared only once the file is open, so a failed open leaves the caller's bytes as they were.
    bytes.clear();
    char chunk[65536];
    size_t count;
    while ((count = fread(chunk, 1, sizeof(chunk), file.Get())) > 0)
        bytes.append(chunk, count);
    return true;
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes)
{
    OwnedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, NULL));
    if (!file.IsHeld())
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, NULL);
    // The close stands first so that it happens even after a failed write, and a failed close
    // counts as a failed write.
    return CloseNow(&file) && ok && written == bytes.size();
}

void RemoveTree(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    // A read-only file cannot be deleted, so the attribute is cleared first. The test below uses
    // the attributes read before this, which still tell a folder from a file.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
    {
        DeleteFileW(path.c_str());
        return;
    }
    // RemoveDirectoryW takes only an empty folder, so the contents go first. Errors are not
    // reported; a caller that must know can ask FileExists afterwards.
    for (const std::wstring& name : ListFolder(path))
        RemoveTree(path + L"\\" + name);
    RemoveDirectoryW(path.c_str());
}

} // namespace driver
