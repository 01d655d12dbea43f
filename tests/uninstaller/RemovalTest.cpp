// The removal and its closing box, in this process, over an installation laid out in a
// scratch Program Files with the real shortcut folders, settings key and uninstall entry
// of this Wine machine: everything goes and the box says so; a file that can go neither
// way, and links the user put where the setup's shortcuts and key were, are left,
// listed, and keep the uninstall entry for another try. Then each other way a run ends,
// with its exit code and closing box.
#include "uninstaller/Uninstaller.h"

#include "harness/ApiHook.h"
#include "TestFiles.h"
#include "harness/Driver.h"
#include "harness/Links.h"
#include "harness/PendingValues.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>
#include "corvane_identity.h"

namespace
{

const wchar_t Title[] = L"Corvane " CORVANE_VERSION_TAG_W;
const wchar_t ProductKey[] = L"Software\\tolva\\Corvane";
const wchar_t Elsewhere[] = L"C:\\elsewhere";

struct Box
{
    std::wstring text;
    UINT style = 0;
};
std::vector<Box> boxes;
std::wstring refusedPath;   // DeleteFileW and MoveFileExW fail for it
bool refuseEntry = false;   // RegDeleteKeyW fails for the uninstall entry
bool refusePending = false; // RegSetValueExW fails for the restart's first list

decltype(&DeleteFileW) originalDeleteFileW = NULL;
decltype(&MoveFileExW) originalMoveFileExW = NULL;
decltype(&MessageBoxW) originalMessageBoxW = NULL;
decltype(&RegDeleteKeyW) originalRegDeleteKeyW = NULL;
decltype(&RegSetValueExW) originalRegSetValueExW = NULL;

BOOL WINAPI RefusingDeleteFileW(LPCWSTR path)
{
    if (_wcsicmp(path, refusedPath.c_str()) == 0)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return originalDeleteFileW(path);
}

BOOL WINAPI RefusingMoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    if (_wcsicmp(from, refusedPath.c_str()) == 0)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return originalMoveFileExW(from, to, flags);
}

LONG WINAPI RefusingRegDeleteKeyW(HKEY root, LPCWSTR path)
{
    if (refuseEntry && root == HKEY_LOCAL_MACHINE && _wcsicmp(path, UninstallKeyPath) == 0)
        return ERROR_ACCESS_DENIED;
    return originalRegDeleteKeyW(root, path);
}

LONG WINAPI RefusingRegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type,
                                   const BYTE* data, DWORD bytes)
{
    if (refusePending && name != NULL && _wcsicmp(name, L"PendingFileRenameOperations") == 0)
        return ERROR_ACCESS_DENIED;
    return originalRegSetValueExW(key, name, reserved, type, data, bytes);
}

int WINAPI NotedMessageBoxW(HWND, LPCWSTR text, LPCWSTR, UINT style)
{
    boxes.push_back({text, style});
    return IDOK;
}

bool KeyExists(HKEY root, const wchar_t* path)
{
    HKEY key = NULL;
    if (RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

bool WriteNumber(HKEY root, const wchar_t* path, const wchar_t* name, DWORD number)
{
    HKEY key = NULL;
    if (RegCreateKeyExW(root, path, 0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL) != ERROR_SUCCESS)
        return false;
    LONG set = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
    RegCloseKey(key);
    return set == ERROR_SUCCESS;
}

std::wstring Message(UINT id)
{
    wchar_t text[MESSAGE_CHARS];
    LoadMessageText(id, Title, text);
    return text;
}

class UninstallRemoval : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        originalDeleteFileW = reinterpret_cast<decltype(&DeleteFileW)>(HookImport(
            "kernel32.dll", "DeleteFileW", reinterpret_cast<void*>(RefusingDeleteFileW)));
        originalMoveFileExW = reinterpret_cast<decltype(&MoveFileExW)>(HookImport(
            "kernel32.dll", "MoveFileExW", reinterpret_cast<void*>(RefusingMoveFileExW)));
        originalMessageBoxW = reinterpret_cast<decltype(&MessageBoxW)>(
            HookImport("user32.dll", "MessageBoxW", reinterpret_cast<void*>(NotedMessageBoxW)));
        ASSERT_NE(nullptr, originalDeleteFileW);
        ASSERT_NE(nullptr, originalMoveFileExW);
        originalRegDeleteKeyW = reinterpret_cast<decltype(&RegDeleteKeyW)>(HookImport(
            "advapi32.dll", "RegDeleteKeyW", reinterpret_cast<void*>(RefusingRegDeleteKeyW)));
        ASSERT_NE(nullptr, originalMessageBoxW);
        ASSERT_NE(nullptr, originalRegDeleteKeyW);
        originalRegSetValueExW = reinterpret_cast<decltype(&RegSetValueExW)>(HookImport(
            "advapi32.dll", "RegSetValueExW", reinterpret_cast<void*>(RefusingRegSetValueExW)));
        ASSERT_NE(nullptr, originalRegSetValueExW);
        pending::DeleteBoth();
        LayOut();
    }
    // The installation as the setup leaves it.
    void LayOut()
    {
        boxes.clear();
        refusedPath.clear();
        refuseEntry = false;
        refusePending = false;
        programFiles = testfiles::NewFolder(L"Program Files");
        ZeroMemory(&request, sizeof(request));
        request.phase = InstalledPhase;
        CopyBounded(request.title, TITLE_CHARS, Title);
        CopyBounded(request.programFiles, PATH_CHARS, programFiles.c_str());
        ASSERT_NE(0, ComposeInstallFolder(request.installFolder, programFiles.c_str()));
        installFolder = request.installFolder;
        wchar_t maker[PATH_CHARS];
        ComposeMakerFolder(maker, programFiles.c_str());
        makerFolder = maker;
        ASSERT_TRUE(CreateDirectoryW(makerFolder.c_str(), NULL));
        ASSERT_TRUE(CreateDirectoryW(installFolder.c_str(), NULL));
        for (int i = 0; i < PAYLOAD_FILE_COUNT; ++i)
            ASSERT_TRUE(driver::WriteWholeFile(InstalledFile(i), "installed"));
        wchar_t link[PATH_CHARS];
        ASSERT_NE(0, ComposeShortcutPath(link, CSIDL_PROGRAMS, Title));
        programsLink = link;
        ASSERT_NE(0, ComposeShortcutPath(link, CSIDL_DESKTOP, Title));
        desktopLink = link;
        ASSERT_TRUE(links::WriteShortcut(programsLink, InstalledFile(PAYLOAD_PRODUCT_EXE)));
        ASSERT_TRUE(links::WriteShortcut(desktopLink, InstalledFile(PAYLOAD_PRODUCT_EXE)));
        ASSERT_TRUE(WriteNumber(HKEY_CURRENT_USER, ProductKey, L"Install", 1));
        ASSERT_TRUE(WriteNumber(HKEY_LOCAL_MACHINE, UninstallKeyPath, L"NoModify", 1));
        CreateDirectoryW(Elsewhere, NULL);
    }
    void TearDown() override
    {
        HookImport("kernel32.dll", "DeleteFileW", reinterpret_cast<void*>(originalDeleteFileW));
        HookImport("kernel32.dll", "MoveFileExW", reinterpret_cast<void*>(originalMoveFileExW));
        HookImport("user32.dll", "MessageBoxW", reinterpret_cast<void*>(originalMessageBoxW));
        HookImport("advapi32.dll", "RegDeleteKeyW", reinterpret_cast<void*>(originalRegDeleteKeyW));
        HookImport("advapi32.dll", "RegSetValueExW",
                   reinterpret_cast<void*>(originalRegSetValueExW));
        pending::DeleteBoth();
        links::DeleteUserRegistryLink(ProductKey);
        DeleteFileW(programsLink.c_str());
        DeleteFileW(desktopLink.c_str());
        driver::RemoveTree(Elsewhere);
        driver::RemoveTree(programFiles);
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Elsewhere");
        RegDeleteKeyW(HKEY_CURRENT_USER, ProductKey);
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\tolva");
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, UninstallKeyPath);
    }
    std::wstring InstalledFile(int index) const
    {
        return installFolder + L"\\" + PayloadFileNames[index];
    }
    // The removal in place, as the uninstaller runs it when no copy could start: the
    // steps, then the closing box; the exit code.
    int RemoveInPlace()
    {
        RemovalResult result;
        RemoveProduct(&request, L"", &result);
        ShowClosingBox(&result, Title);
        return UninstallExitCode(&result);
    }
    // A second run once the cause is gone: everything goes, and the box says so.
    void ExpectASecondRunRemovesEverything()
    {
        boxes.clear();
        EXPECT_EQ(EXIT_REMOVED, RemoveInPlace());
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ(Message(IDS_U_DONE), boxes[0].text);
        EXPECT_FALSE(testfiles::Exists(makerFolder));
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\tolva"));
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath));
    }
    std::wstring programFiles, makerFolder, installFolder, programsLink, desktopLink;
    UninstallRequest request;
};

TEST_F(UninstallRemoval, EverythingGoesAndTheBoxSaysSo)
{
    EXPECT_EQ(EXIT_REMOVED, RemoveInPlace());
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(Message(IDS_U_DONE), boxes[0].text);
    EXPECT_EQ((UINT)(MB_OK | MB_ICONINFORMATION), boxes[0].style);
    EXPECT_FALSE(testfiles::Exists(makerFolder));
    EXPECT_FALSE(testfiles::Exists(programsLink));
    EXPECT_FALSE(testfiles::Exists(desktopLink));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\tolva"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath));
}

// Neither deleted nor scheduled: a product file (the readme, or the uninstaller's own)
// is listed, and the entry, the uninstaller and its folders stay for another try.
TEST_F(UninstallRemoval, AFileThatCanGoNeitherWayIsListedAndKeepsTheEntry)
{
    for (int index : {1, PAYLOAD_UNINSTALLER})
    {
        SCOPED_TRACE(driver::Narrow(PayloadFileNames[index]));
        if (index != 1)
        {
            ASSERT_NO_FATAL_FAILURE(LayOut());
        }
        refusedPath = InstalledFile(index);

        EXPECT_EQ(EXIT_INCOMPLETE, RemoveInPlace());

        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ(Message(IDS_U_INCOMPLETE) + L"\n" + refusedPath, boxes[0].text);
        EXPECT_EQ((UINT)(MB_OK | MB_ICONWARNING), boxes[0].style);
        EXPECT_TRUE(testfiles::Exists(refusedPath));
        EXPECT_TRUE(testfiles::Exists(InstalledFile(PAYLOAD_UNINSTALLER)));
        EXPECT_FALSE(testfiles::Exists(InstalledFile(PAYLOAD_PRODUCT_EXE)));
        EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath));
        EXPECT_FALSE(testfiles::Exists(desktopLink)) << "the rest goes all the same";
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, ProductKey));

        refusedPath.clear();
        ExpectASecondRunRemovesEverything();
    }
}

// The user's links where the setup's shortcuts and key were: a second name of another
// file, a symbolic link to one, a registry link to another key. Nothing is deleted
// through them; each is listed.
TEST_F(UninstallRemoval, LinksOfTheUsersAreLeftAndListed)
{
    const std::wstring hardTarget = std::wstring(Elsewhere) + L"\\hard.lnk";
    const std::wstring symbolicTarget = std::wstring(Elsewhere) + L"\\symbolic.lnk";
    ASSERT_TRUE(MoveFileW(programsLink.c_str(), hardTarget.c_str()));
    ASSERT_TRUE(CreateHardLinkW(programsLink.c_str(), hardTarget.c_str(), NULL));
    ASSERT_TRUE(MoveFileW(desktopLink.c_str(), symbolicTarget.c_str()));
    ASSERT_TRUE(links::CreateUnixSymlink(symbolicTarget, desktopLink));
    RegDeleteKeyW(HKEY_CURRENT_USER, ProductKey);
    ASSERT_TRUE(WriteNumber(HKEY_CURRENT_USER, L"Software\\Elsewhere", L"Install", 1));
    ASSERT_TRUE(links::CreateUserRegistryLink(ProductKey, L"Software\\Elsewhere"));

    EXPECT_EQ(EXIT_INCOMPLETE, RemoveInPlace());

    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(Message(IDS_U_INCOMPLETE) + L"\n" + programsLink + L"\n" + desktopLink +
                  L"\nHKEY_CURRENT_USER\\Software\\tolva\\Corvane",
              boxes[0].text);
    EXPECT_EQ((UINT)(MB_OK | MB_ICONWARNING), boxes[0].style);
    EXPECT_TRUE(testfiles::Exists(programsLink));
    EXPECT_TRUE(testfiles::Exists(desktopLink));
    EXPECT_TRUE(testfiles::Exists(hardTarget));
    EXPECT_TRUE(testfiles::Exists(symbolicTarget));
    EXPECT_TRUE(links::IsUserRegistryLink(ProductKey));
    HKEY elsewhere = NULL;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Elsewhere", 0,
                                           KEY_QUERY_VALUE, &elsewhere));
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(elsewhere, L"Install", NULL, NULL, NULL, NULL));
    RegCloseKey(elsewhere);
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath));
    EXPECT_TRUE(testfiles::Exists(InstalledFile(PAYLOAD_UNINSTALLER)));

    // The user takes the links away: a second run removes everything.
    DeleteFileW(programsLink.c_str());
    ASSERT_TRUE(links::RemoveUnixSymlink(desktopLink));
    links::DeleteUserRegistryLink(ProductKey);
    ExpectASecondRunRemovesEverything();
}

// The desktop folder itself a link to another folder of the user's (a profile moved
// behind a junction; Wine shows one so): the setup's shortcut there goes as anywhere.
TEST_F(UninstallRemoval, AShortcutBehindALinkedDesktopFolderGoes)
{
    std::wstring desktop = desktopLink.substr(0, desktopLink.find_last_of(L'\\'));
    std::wstring other = std::wstring(Elsewhere) + L"\\Desktop";
    ASSERT_TRUE(MoveFileW(desktop.c_str(), other.c_str()));
    bool linked = links::CreateUnixSymlink(other, desktop);
    if (linked)
    {
        EXPECT_EQ(EXIT_REMOVED, RemoveInPlace());
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ(Message(IDS_U_DONE), boxes[0].text);
        EXPECT_FALSE(testfiles::Exists(other + desktopLink.substr(desktop.size())));
        EXPECT_FALSE(testfiles::Exists(programsLink));
        EXPECT_TRUE(testfiles::Exists(other));
    }
    // The desktop as it was.
    if (linked)
    {
        ASSERT_TRUE(links::RemoveUnixSymlink(desktop));
    }
    ASSERT_TRUE(MoveFileW(other.c_str(), desktop.c_str()));
    ASSERT_TRUE(linked) << "the desktop folder cannot be made a link";
}

// ---- What waits for the restart ----

// Whether a pending entry names the path, in either value.
bool IsPending(const std::wstring& path)
{
    for (const wchar_t* name : pending::ValueNames)
        for (const std::wstring& text : pending::Strings(pending::Read(name).bytes))
            if (_wcsicmp(text.c_str(), (L"\\??\\" + path).c_str()) == 0)
                return true;
    return false;
}

const wchar_t OtherEntry[] = L"\\??\\C:\\other\\update.tmp";

// Scheduled before the entry goes, the uninstaller's file is deleted at once: its delete
// is withdrawn, and another program's entry keeps its bytes; so does a null too many
// after it, as other programs leave it, after which the system adds the delete.
TEST_F(UninstallRemoval, TheUninstallersRestartDeleteIsWithdrawnOnceItIsDeleted)
{
    std::vector<BYTE> padded = pending::Bytes({OtherEntry, L""});
    padded.insert(padded.end(), 2, 0);
    const std::vector<BYTE> values[] = {pending::Bytes({OtherEntry, L""}), padded};
    for (const std::vector<BYTE>& other : values)
    {
        SCOPED_TRACE(other.size());
        if (&other != &values[0])
            LayOut();
        ASSERT_TRUE(pending::Write(pending::ValueNames[0], REG_MULTI_SZ, other));
        EXPECT_EQ(EXIT_REMOVED, RemoveInPlace());
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ(Message(IDS_U_DONE), boxes[0].text);
        EXPECT_FALSE(testfiles::Exists(makerFolder));
        EXPECT_TRUE(other == pending::Read(pending::ValueNames[0]).bytes);
    }
}

// An entry that stays keeps the uninstaller it starts, after a restart too.
TEST_F(UninstallRemoval, AnEntryThatStaysKeepsItsUninstallerPastTheRestart)
{
    refuseEntry = true;
    EXPECT_EQ(EXIT_INCOMPLETE, RemoveInPlace());
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(Message(IDS_U_INCOMPLETE) + L"\nHKEY_LOCAL_MACHINE\\" + UninstallKeyPath,
              boxes[0].text);
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath));
    EXPECT_TRUE(testfiles::Exists(InstalledFile(PAYLOAD_UNINSTALLER)));
    EXPECT_FALSE(IsPending(InstalledFile(PAYLOAD_UNINSTALLER)));
    refuseEntry = false;
    ExpectASecondRunRemovesEverything();
}

// A list that cannot be written again: the delete of the deleted uninstaller cannot be
// withdrawn, and the removal says so.
TEST_F(UninstallRemoval, ARestartDeleteThatCannotBeWithdrawnIsListed)
{
    const std::vector<std::wstring> odd = {OtherEntry, L""};
    ASSERT_TRUE(pending::Write(pending::ValueNames[0], REG_MULTI_SZ, pending::Bytes(odd)));
    refusePending = true;
    EXPECT_EQ(EXIT_INCOMPLETE, RemoveInPlace());
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(Message(IDS_U_INCOMPLETE) +
                  L"\nHKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session "
                  L"Manager\\PendingFileRenameOperations",
              boxes[0].text);
    EXPECT_FALSE(testfiles::Exists(InstalledFile(PAYLOAD_UNINSTALLER)));
    EXPECT_TRUE(IsPending(InstalledFile(PAYLOAD_UNINSTALLER)));
    std::vector<std::wstring> now = pending::Strings(pending::Read(pending::ValueNames[0]).bytes);
    ASSERT_LE(odd.size(), now.size());
    EXPECT_TRUE(std::equal(odd.begin(), odd.end(), now.begin())) << "the list was rewritten";
}

// ---- Each way a run ends ----

const wchar_t Waiting[] = L"C:\\Program Files\\TOLVA\\Corvane\\Corvane.exe";
const wchar_t Left[] = L"HKEY_CURRENT_USER\\Software\\tolva\\Corvane";

// The exit code the process ends with and the closing box it shows, as the one result
// notes the end. A copy that died before ending the installed process hands on its own
// code and shows nothing more here.
TEST(UninstallResult, EachEndGivesItsExitCodeAndClosingBox)
{
    void* original =
        HookImport("user32.dll", "MessageBoxW", reinterpret_cast<void*>(NotedMessageBoxW));
    ASSERT_NE(nullptr, original);
    const struct
    {
        const char* name;
        UninstallOutcome outcome;
        DWORD copyExitCode;
        bool waiting; // one file waits for the restart
        int listed;   // left items listed
        int unlisted; // left items past the bounds
        int exitCode;
        UINT heading; // 0: no box
        std::wstring text;
        UINT style;
    } cases[] = {
        {"removed", OutcomeRemoval, 0, false, 0, 0, EXIT_REMOVED, IDS_U_DONE, Message(IDS_U_DONE),
         MB_OK | MB_ICONINFORMATION},
        {"removed, a file waits", OutcomeRemoval, 0, true, 0, 0, EXIT_REMOVED, IDS_U_PENDING,
         Message(IDS_U_PENDING) + L"\n" + Waiting, MB_OK | MB_ICONWARNING},
        {"an item left", OutcomeRemoval, 0, true, 1, 0, EXIT_INCOMPLETE, IDS_U_INCOMPLETE,
         Message(IDS_U_INCOMPLETE) + L"\n" + Left, MB_OK | MB_ICONWARNING},
        {"left past the list's bounds only", OutcomeRemoval, 0, false, 0, 1, EXIT_INCOMPLETE,
         IDS_U_INCOMPLETE, Message(IDS_U_INCOMPLETE), MB_OK | MB_ICONWARNING},
        {"bad arguments", OutcomeBadArguments, 0, false, 0, 0, EXIT_BAD_ARGUMENTS, IDS_U_BADARGS,
         Message(IDS_U_BADARGS), MB_OK | MB_ICONERROR},
        {"product running", OutcomeProductRunning, 0, false, 0, 0, EXIT_PRODUCT_RUNNING,
         IDS_U_RUNNING, Message(IDS_U_RUNNING), MB_OK | MB_ICONERROR},
        {"declined", OutcomeDeclined, 0, false, 0, 0, EXIT_DECLINED, 0, L"", 0},
        {"the copy ended removed", OutcomeCopyExited, EXIT_REMOVED, false, 0, 0, EXIT_REMOVED, 0,
         L"", 0},
        {"the copy ended incomplete", OutcomeCopyExited, EXIT_INCOMPLETE, false, 0, 0,
         EXIT_INCOMPLETE, 0, L"", 0},
        {"the copy ended otherwise", OutcomeCopyExited, 0xC0000005, false, 0, 0, (int)0xC0000005, 0,
         L"", 0},
        {"how the copy ended is unknown", OutcomeCopyLost, 0, false, 0, 0, EXIT_INCOMPLETE, 0, L"",
         0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RemovalResult result;
        ZeroMemory(&result, sizeof(result));
        result.outcome = c.outcome;
        result.copyExitCode = c.copyExitCode;
        if (c.waiting)
        {
            ASSERT_NE(0, AddPendingFile(&result.pending, Waiting));
        }
        for (int i = 0; i < c.listed; ++i)
            AddLeftItem(&result.left, Left);
        result.left.unlisted = c.unlisted;
        boxes.clear();

        ShowClosingBox(&result, Title);

        EXPECT_EQ(c.exitCode, UninstallExitCode(&result));
        if (c.heading == 0)
        {
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ(c.text, boxes[0].text);
        EXPECT_EQ(c.style, boxes[0].style);
    }
    HookImport("user32.dll", "MessageBoxW", original);
}

} // namespace
