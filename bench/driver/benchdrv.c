/* bench/driver/benchdrv.c: runs one program under measurement and prints its figures.
 *
 *   benchdrv setup  PROGRAM            start the setup, click through the wizard
 *   benchdrv exe    PROGRAM [ARGS...]  start a program and wait for it to end
 *   benchdrv clean                     remove what an installation left
 *   --commit before the mode also walks the committed private memory at each sample
 *
 * Each run first removes the previous installation (not timed), so every run
 * installs into an empty folder. Figures are printed as "key value" lines.
 * Memory is sampled from outside while the process runs: the peak working set
 * comes from the system's own peak counter; private bytes are the largest
 * sample of the current private usage (Wine reports no peak for it).
 */
#include <windows.h>
#include <psapi.h>
#include <shlobj.h>
#include <stdio.h>
#include <wchar.h>

#define IDC_NEXT 1004
#define IDC_AGREE 1007
#define WIZARD_CLASS L"#32770"
#define WIZARD_CAPTION L"Corvane Ver.1.0.0"
#define LINK_NAME L"Corvane Ver.1.0.0.lnk"
#define TIMEOUT_MS 300000

static LARGE_INTEGER frequency;
static SIZE_T peakPrivate, peakWorkingSet, peakCommitted;
static DWORD samples;
static BOOL walkCommit; /* --commit: also sum the committed private regions (slow) */
static double lastWalk;
/* Under Wine a walk interrupts the process once per region: spaced out, it slows the
   program down instead of stalling it. */
#define WALK_INTERVAL_MS 20.0

static double NowMs(void)
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart * 1000.0 / (double)frequency.QuadPart;
}

static void Sample(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS_EX counters;
    ZeroMemory(&counters, sizeof counters);
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(process, (PROCESS_MEMORY_COUNTERS*)&counters, sizeof counters))
        return;
    samples++;
    if (counters.PrivateUsage > peakPrivate)
        peakPrivate = counters.PrivateUsage;
    if (counters.PagefileUsage > peakPrivate)
        peakPrivate = counters.PagefileUsage;
    if (counters.PeakPagefileUsage > peakPrivate)
        peakPrivate = counters.PeakPagefileUsage;
    if (counters.PeakWorkingSetSize > peakWorkingSet)
        peakWorkingSet = counters.PeakWorkingSetSize;
    if (counters.WorkingSetSize > peakWorkingSet)
        peakWorkingSet = counters.WorkingSetSize;
    if (walkCommit && NowMs() - lastWalk >= WALK_INTERVAL_MS)
    {
        /* What Windows counts as private bytes: committed private memory, touched or not. */
        MEMORY_BASIC_INFORMATION region;
        const char* address = 0;
        SIZE_T committed = 0;
        while (VirtualQueryEx(process, address, &region, sizeof region) == sizeof region)
        {
            if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
                committed += region.RegionSize;
            address = (const char*)region.BaseAddress + region.RegionSize;
            if ((ULONG_PTR)address < (ULONG_PTR)region.BaseAddress)
                break;
        }
        if (committed > peakCommitted)
            peakCommitted = committed;
        lastWalk = NowMs();
    }
}

static HANDLE child; /* the process under measurement, ended on a failure */

static void Fail(const char* what)
{
    printf("error %s (%lu)\n", what, GetLastError());
    if (child)
        TerminateProcess(child, 1);
    fflush(stdout);
    ExitProcess(2);
}

static void DeleteFolderFiles(const wchar_t* folder)
{
    wchar_t pattern[MAX_PATH], path[MAX_PATH];
    WIN32_FIND_DATAW found;
    HANDLE search;
    swprintf(pattern, MAX_PATH, L"%ls\\*", folder);
    search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do
    {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        swprintf(path, MAX_PATH, L"%ls\\%ls", folder, found.cFileName);
        SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

static void DeleteLink(int csidl)
{
    wchar_t folder[MAX_PATH], path[MAX_PATH];
    if (SHGetFolderPathW(NULL, csidl, NULL, SHGFP_TYPE_CURRENT, folder) != S_OK)
        return;
    swprintf(path, MAX_PATH, L"%ls\\%ls", folder, LINK_NAME);
    DeleteFileW(path);
}

static void Clean(void)
{
    wchar_t maker[MAX_PATH], product[MAX_PATH];
    if (SHGetFolderPathW(NULL, CSIDL_PROGRAM_FILES, NULL, SHGFP_TYPE_CURRENT, maker) == S_OK)
    {
        wcscat(maker, L"\\TOLVA");
        swprintf(product, MAX_PATH, L"%ls\\CorvaneVer.1.0.0", maker);
        DeleteFolderFiles(product);
        RemoveDirectoryW(product);
        RemoveDirectoryW(maker);
    }
    DeleteLink(CSIDL_PROGRAMS);
    DeleteLink(CSIDL_DESKTOP);
    RegDeleteKeyW(
        HKEY_LOCAL_MACHINE,
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TOLVA_CorvaneVer.1.0.0");
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\tolva\\Corvane");
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\tolva");
}

static PROCESS_INFORMATION Start(const wchar_t* commandLine)
{
    STARTUPINFOW startup;
    PROCESS_INFORMATION info;
    static wchar_t line[4096];
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    wcsncpy(line, commandLine, 4095);
    if (!CreateProcessW(NULL, line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &info))
        Fail("CreateProcess");
    child = info.hProcess;
    return info;
}

/* Waits for `done(arg)` while sampling the process; fails after the time-out. */
static void WaitWhileSampling(HANDLE process, BOOL (*done)(void*), void* arg, const char* what)
{
    double deadline = NowMs() + TIMEOUT_MS;
    for (;;)
    {
        Sample(process);
        if (done(arg))
            return;
        if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0)
        {
            if (done(arg)) /* it may have got there just now */
                return;
            Fail(what); /* ended before it got there: a message box, a crash */
        }
        if (NowMs() > deadline)
            Fail(what);
        Sleep(1);
    }
}

struct WizardQuery
{
    DWORD processId;
    HWND found;
};

static BOOL WizardShown(void* arg)
{
    struct WizardQuery* query = (struct WizardQuery*)arg;
    HWND window = NULL;
    while ((window = FindWindowExW(NULL, window, WIZARD_CLASS, WIZARD_CAPTION)) != NULL)
    {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == query->processId && IsWindowVisible(window))
        {
            query->found = window;
            return TRUE;
        }
    }
    return FALSE;
}

static BOOL NextReadsClose(void* arg)
{
    wchar_t text[64];
    DWORD_PTR copied = 0;
    text[0] = 0;
    if (!SendMessageTimeoutW(GetDlgItem((HWND)arg, IDC_NEXT), WM_GETTEXT, 64, (LPARAM)text,
                             SMTO_NORMAL, 2000, &copied))
        return FALSE;
    return wcscmp(text, L"&Close") == 0;
}

static BOOL WindowGone(void* arg)
{
    return !IsWindow((HWND)arg);
}

static BOOL ProcessEnded(void* arg)
{
    return WaitForSingleObject((HANDLE)arg, 0) == WAIT_OBJECT_0;
}

static void ClickAndWait(HWND dialog, int id)
{
    DWORD_PTR result;
    HWND button = GetDlgItem(dialog, id);
    if (!button)
        Fail("no such button");
    if (!SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_NORMAL, 10000, &result))
        Fail("click");
}

static void PrintMemory(void)
{
    printf("peak_private %lu\npeak_working_set %lu\nsamples %lu\n", (unsigned long)peakPrivate,
           (unsigned long)peakWorkingSet, samples);
    if (walkCommit)
        printf("peak_committed %lu\n", (unsigned long)peakCommitted);
}

static int RunSetup(const wchar_t* program)
{
    wchar_t line[MAX_PATH + 4];
    struct WizardQuery query;
    PROCESS_INFORMATION info;
    double t0, shown, lastNext, done, closeClick, closed, ended;
    DWORD exitCode = 0;

    swprintf(line, MAX_PATH + 4, L"\"%ls\"", program);
    t0 = NowMs();
    info = Start(line);
    query.processId = info.dwProcessId;
    query.found = NULL;
    WaitWhileSampling(info.hProcess, WizardShown, &query, "wizard not shown");
    shown = NowMs();

    ClickAndWait(query.found, IDC_NEXT);  /* welcome -> licence */
    ClickAndWait(query.found, IDC_AGREE); /* enables Next */
    ClickAndWait(query.found, IDC_NEXT);  /* licence -> confirmation */
    Sample(info.hProcess);
    lastNext = NowMs();
    ClickAndWait(query.found, IDC_NEXT); /* confirmation -> installing */
    WaitWhileSampling(info.hProcess, NextReadsClose, query.found, "install did not finish");
    done = NowMs();

    closeClick = NowMs();
    ClickAndWait(query.found, IDC_NEXT); /* Close: the wizard ends */
    WaitWhileSampling(info.hProcess, WindowGone, query.found, "wizard did not close");
    closed = NowMs();
    WaitWhileSampling(info.hProcess, ProcessEnded, info.hProcess, "setup did not end");
    ended = NowMs();
    GetExitCodeProcess(info.hProcess, &exitCode);

    printf("start_to_wizard_ms %.2f\n", shown - t0);
    printf("clicks_ms %.2f\n", lastNext - shown);
    printf("install_step_ms %.2f\n", done - lastNext);
    printf("close_to_exit_ms %.2f\n", ended - closeClick);
    printf("wizard_gone_to_exit_ms %.2f\n", ended - closed);
    /* The user's clicks and the worker's one-second settle are not the setup's cost. */
    printf("start_to_installed_ms %.2f\n", (ended - t0) - (lastNext - shown) - 1000.0);
    printf("exit_code %lu\n", exitCode);
    PrintMemory();
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return 0;
}

static int RunExe(int argc, wchar_t** argv)
{
    wchar_t line[4096];
    PROCESS_INFORMATION info;
    double t0, ended;
    DWORD exitCode = 0;
    int i;

    line[0] = 0;
    for (i = 0; i < argc; i++)
    {
        size_t used = wcslen(line);
        swprintf(line + used, 4096 - used, i == 0 ? L"\"%ls\"" : L" %ls", argv[i]);
    }
    t0 = NowMs();
    info = Start(line);
    WaitWhileSampling(info.hProcess, ProcessEnded, info.hProcess, "program did not end");
    ended = NowMs();
    GetExitCodeProcess(info.hProcess, &exitCode);
    printf("start_to_exit_ms %.2f\n", ended - t0);
    printf("exit_code %lu\n", exitCode);
    PrintMemory();
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return 0;
}

int wmain(int argc, wchar_t** argv)
{
    QueryPerformanceFrequency(&frequency);
    if (argc >= 2 && wcscmp(argv[1], L"--commit") == 0)
    {
        walkCommit = TRUE;
        argc--;
        argv++;
    }
    if (argc >= 2 && wcscmp(argv[1], L"clean") == 0)
    {
        Clean();
        return 0;
    }
    if (argc == 3 && wcscmp(argv[1], L"setup") == 0)
    {
        Clean();
        return RunSetup(argv[2]);
    }
    if (argc >= 3 && wcscmp(argv[1], L"exe") == 0)
    {
        Clean();
        return RunExe(argc - 2, argv + 2);
    }
    fprintf(stderr, "usage: benchdrv setup PROGRAM | exe PROGRAM [ARGS...] | clean\n");
    return 2;
}
