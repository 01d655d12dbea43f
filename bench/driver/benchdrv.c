/* bench/driver/benchdrv.c: runs one program under measurement and prints its figures.
 *
 *   benchdrv setup  PROGRAM            start the setup, click through its wizard
 *   benchdrv nsis   PROGRAM            start the NSIS installer, click through its pages
 *   benchdrv exe    PROGRAM [ARGS...]  start a program and wait for it to end
 *   benchdrv clean                     remove what an installation left
 *   --commit before the mode also counts the committed private memory inside the
 *            program, by the commit probe (commitpeak.dll beside the driver; probe.c)
 *
 * Each run first removes the previous installation (not timed), so every run
 * installs into an empty folder. Figures are printed as "key value" lines.
 * Memory is sampled from outside while the process runs: the peak working set
 * comes from the system's own peak counter; private bytes are the largest
 * sample of the current private usage (Wine reports no peak for it).
 * Both wizards are driven alike: the window is found by its class and title, every
 * button by its control ID, and a click is a BM_CLICK that returns once handled.
 */
#include <windows.h>
#include <psapi.h>
#include <shlobj.h>
#include <stdio.h>
#include <wchar.h>

#include "memory.h"
#include "probe.h"

#define IDC_NEXT 1004
#define IDC_AGREE 1007
/* NSIS's own dialog: Next, Install and Close are IDOK of the outer window; the page is
   a child dialog holding the licence's radio buttons and the folder's edit box. */
#define NSIS_NEXT IDOK
#define NSIS_LICENSE_AGREE 1034
#define NSIS_FOLDER 1019
#define WIZARD_CLASS L"#32770"
#define WIZARD_TITLE L"Corvane Ver.1.0.0" /* NSIS appends ": <page>" to it */
#define PRODUCT_FOLDER L"\\TOLVA\\CorvaneVer.1.0.0"
#define LINK_NAME L"Corvane Ver.1.0.0.lnk"
#define TIMEOUT_MS 300000
/* The setup's install worker waits this long before it reports; no cost of its own. */
#define SETUP_SETTLE_MS 1000.0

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

/* Where both programs install: the setup always, NSIS by the default it offers. */
static BOOL ProductFolder(wchar_t* folder)
{
    if (SHGetFolderPathW(NULL, CSIDL_PROGRAM_FILES, NULL, SHGFP_TYPE_CURRENT, folder) != S_OK)
        return FALSE;
    wcsncat(folder, PRODUCT_FOLDER, MAX_PATH - 1 - wcslen(folder));
    return TRUE;
}

static void Clean(void)
{
    wchar_t product[MAX_PATH];
    if (ProductFolder(product))
    {
        DeleteFolderFiles(product);
        RemoveDirectoryW(product);
        *wcsrchr(product, L'\\') = 0;
        RemoveDirectoryW(product); /* the maker's folder */
    }
    DeleteLink(CSIDL_PROGRAMS);
    DeleteLink(CSIDL_DESKTOP);
    RegDeleteKeyW(
        HKEY_LOCAL_MACHINE,
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TOLVA_CorvaneVer.1.0.0");
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\tolva\\Corvane");
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\tolva");
}

static wchar_t probe[MAX_PATH]; /* --commit: the commit probe's path */

static void FindProbe(void)
{
    wchar_t* name;
    if (!GetModuleFileNameW(NULL, probe, MAX_PATH) || !(name = wcsrchr(probe, L'\\')) ||
        name + 16 >= probe + MAX_PATH)
        Fail("no commit probe");
    wcscpy(name + 1, L"commitpeak.dll");
}

static PROCESS_INFORMATION Start(const wchar_t* commandLine)
{
    STARTUPINFOW startup;
    PROCESS_INFORMATION info;
    static wchar_t line[4096];
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    wcsncpy(line, commandLine, 4095);
    if (probe[0] ? !StartProbed(line, probe, &info)
                 : !CreateProcessW(NULL, line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &info))
        Fail("CreateProcess");
    child = info.hProcess;
    return info;
}

static void PrintFigures(void)
{
    PrintMemory();
    if (probe[0])
        PrintProbe();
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

/* The setup's caption is the title; NSIS's is the title, a colon and the page's name. */
static BOOL IsWizardCaption(const wchar_t* caption)
{
    size_t length = wcslen(WIZARD_TITLE);
    return wcsncmp(caption, WIZARD_TITLE, length) == 0 &&
           (caption[length] == 0 || caption[length] == L':');
}

static BOOL WizardShown(void* arg)
{
    struct WizardQuery* query = (struct WizardQuery*)arg;
    HWND window = NULL;
    wchar_t caption[128];
    while ((window = FindWindowExW(NULL, window, WIZARD_CLASS, NULL)) != NULL)
    {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != query->processId || !IsWindowVisible(window))
            continue;
        caption[0] = 0;
        GetWindowTextW(window, caption, 128);
        if (IsWizardCaption(caption))
        {
            query->found = window;
            return TRUE;
        }
    }
    return FALSE;
}

struct Button
{
    HWND dialog;
    int id;
};

static BOOL ReadText(HWND control, wchar_t* text, int size)
{
    DWORD_PTR copied = 0;
    text[0] = 0;
    return control &&
           SendMessageTimeoutW(control, WM_GETTEXT, size, (LPARAM)text, SMTO_NORMAL, 2000, &copied);
}

/* Installed: the button that went on reads "&Close" and can be clicked. */
static BOOL ButtonReadsClose(void* arg)
{
    struct Button* button = (struct Button*)arg;
    HWND control = GetDlgItem(button->dialog, button->id);
    wchar_t text[64];
    return ReadText(control, text, 64) && wcscmp(text, L"&Close") == 0 && IsWindowEnabled(control);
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

/* NSIS shows each page as a dialog inside its window. */
static HWND NsisPage(HWND wizard)
{
    HWND page = FindWindowExW(wizard, NULL, WIZARD_CLASS, NULL);
    if (!page)
        Fail("no NSIS page");
    return page;
}

/* The setup: welcome, licence agreed, confirmation. */
static int SetupToConfirmation(HWND wizard)
{
    ClickAndWait(wizard, IDC_NEXT);  /* welcome -> licence */
    ClickAndWait(wizard, IDC_AGREE); /* enables Next */
    ClickAndWait(wizard, IDC_NEXT);  /* licence -> confirmation */
    return IDC_NEXT;                 /* starts the install, then reads "&Close" */
}

/* NSIS: licence agreed, then the folder page, left at the setup's folder. */
static int NsisToFolderPage(HWND wizard)
{
    wchar_t expected[MAX_PATH], shown[MAX_PATH];
    ClickAndWait(NsisPage(wizard), NSIS_LICENSE_AGREE); /* enables Next */
    ClickAndWait(wizard, NSIS_NEXT);                    /* licence -> folder */
    if (!ProductFolder(expected) ||
        !ReadText(GetDlgItem(NsisPage(wizard), NSIS_FOLDER), shown, MAX_PATH) ||
        _wcsicmp(expected, shown) != 0)
        Fail("NSIS offers another folder");
    return NSIS_NEXT; /* "&Install", then "&Close" */
}

/* Runs a wizard as a person would: `toLastPage` clicks up to the page whose button
   (returned) starts the install; that button reads "&Close" once installed. The
   clicks before it are the person's time, `settleMs` a fixed wait of the program's,
   and both are left out of start_to_installed. */
static int RunWizard(const wchar_t* program, int (*toLastPage)(HWND), double settleMs)
{
    wchar_t line[MAX_PATH + 4];
    struct WizardQuery query;
    struct Button last;
    PROCESS_INFORMATION info;
    double t0, shown, lastClick, done, closeClick, closed, ended;
    DWORD exitCode = 0;

    swprintf(line, MAX_PATH + 4, L"\"%ls\"", program);
    t0 = NowMs();
    info = Start(line);
    query.processId = info.dwProcessId;
    query.found = NULL;
    WaitWhileSampling(info.hProcess, WizardShown, &query, "wizard not shown");
    shown = NowMs();

    last.dialog = query.found;
    last.id = toLastPage(query.found);
    Sample(info.hProcess);
    lastClick = NowMs();
    ClickAndWait(last.dialog, last.id); /* starts installing */
    WaitWhileSampling(info.hProcess, ButtonReadsClose, &last, "install did not finish");
    done = NowMs();

    closeClick = NowMs();
    ClickAndWait(last.dialog, last.id); /* Close: the wizard ends */
    WaitWhileSampling(info.hProcess, WindowGone, query.found, "wizard did not close");
    closed = NowMs();
    WaitWhileSampling(info.hProcess, ProcessEnded, info.hProcess, "program did not end");
    ended = NowMs();
    GetExitCodeProcess(info.hProcess, &exitCode);

    printf("start_to_wizard_ms %.2f\n", shown - t0);
    printf("clicks_ms %.2f\n", lastClick - shown);
    printf("install_step_ms %.2f\n", done - lastClick - settleMs);
    printf("settle_ms %.0f\n", settleMs);
    printf("close_to_exit_ms %.2f\n", ended - closeClick);
    printf("wizard_gone_to_exit_ms %.2f\n", ended - closed);
    printf("start_to_installed_ms %.2f\n", (ended - t0) - (lastClick - shown) - settleMs);
    printf("exit_code %lu\n", exitCode);
    PrintFigures();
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
    PrintFigures();
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return 0;
}

int wmain(int argc, wchar_t** argv)
{
    StartClock();
    if (argc >= 2 && wcscmp(argv[1], L"--commit") == 0)
    {
        FindProbe();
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
        return RunWizard(argv[2], SetupToConfirmation, SETUP_SETTLE_MS);
    }
    if (argc == 3 && wcscmp(argv[1], L"nsis") == 0)
    {
        Clean();
        return RunWizard(argv[2], NsisToFolderPage, 0.0);
    }
    if (argc >= 3 && wcscmp(argv[1], L"exe") == 0)
    {
        Clean();
        return RunExe(argc - 2, argv + 2);
    }
    fprintf(stderr,
            "usage: benchdrv setup PROGRAM | nsis PROGRAM | exe PROGRAM [ARGS...] | clean\n");
    return 2;
}
