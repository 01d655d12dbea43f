// The removal and its closing box, in this process, over an installation laid out in a
// scratch Program Files with the real shortcut folders, settings key and uninstall entry
// of this Wine machine: everything goes and the box says so; a file that can go neither
// way, and links the user put where the setup's shortcuts and key were, are left,
// listed, and keep the uninstall entry for another try. Then each other way a run ends,
// with its exit code and closing box.
#include "uninstaller/Uninstaller.h"

#include "common/Owned.h"
#include "harness/ApiHook.h"
#include "TestFiles.h"
#include "harness/Driver.h"
#include "harness/Links.h"
#include "harness/PendingValues.h"
#include "harness/PlantedSecurity.h"

#include <gtest/gtest.h>

#include <aclapi.h>
#include <objbase.h>
#include <sddl.h>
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
std::wstring refusedPath;   // MoveFileExW fails for it
bool refuseEntry = false;   // RegDeleteKeyW fails for the uninstall entry
bool refusePending = false; // RegSetValueExW fails for the restart's first list

decltype(&MoveFileExW) originalMoveFileExW = NULL;
decltype(&MessageBoxW) originalMessageBoxW = NULL;
decltype(&RegDeleteKeyW) originalRegDeleteKeyW = NULL;
decltype(&RegSetValueExW) originalRegSetValueExW = NULL;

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
    OwnedKey key;
    return RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE, key.Receive()) == ERROR_SUCCESS;
}

bool WriteNumber(HKEY root, const wchar_t* path, const wchar_t* name, DWORD number)
{
    OwnedKey key;
    if (RegCreateKeyExW(root, path, 0, NULL, 0, KEY_SET_VALUE, NULL, key.Receive(), NULL) !=
        ERROR_SUCCESS)
        return false;
    return RegSetValueExW(key.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                          4) == ERROR_SUCCESS;
}

bool IsPending(const std::wstring& path);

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
        originalMoveFileExW = reinterpret_cast<decltype(&MoveFileExW)>(HookImport(
            "kernel32.dll", "MoveFileExW", reinterpret_cast<void*>(RefusingMoveFileExW)));
        originalMessageBoxW = reinterpret_cast<decltype(&MessageBoxW)>(
            HookImport("user32.dll", "MessageBoxW", reinterpret_cast<void*>(NotedMessageBoxW)));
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
        HookImport("kernel32.dll", "MoveFileExW", reinterpret_cast<void*>(originalMoveFileExW));
        HookImport("user32.dll", "MessageBoxW", reinterpret_cast<void*>(originalMessageBoxW));
        HookImport("advapi32.dll", "RegDeleteKeyW", reinterpret_cast<void*>(originalRegDeleteKeyW));
        HookImport("advapi32.dll", "RegSetValueExW",
                   reinterpret_cast<void*>(originalRegSetValueExW));
        Clean();
    }
    // What LayOut made, and what a test added in its places.
    void Clean()
    {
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

bool WriteText(HKEY root, const std::wstring& path, const wchar_t* name, const wchar_t* text)
{
    OwnedKey key;
    if (RegCreateKeyExW(root, path.c_str(), 0, NULL, 0, KEY_SET_VALUE, NULL, key.Receive(), NULL) !=
        ERROR_SUCCESS)
        return false;
    return RegSetValueExW(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t))) ==
           ERROR_SUCCESS;
}

// Another version installed beside this one keeps the settings marker they share; an
// entry that only looks like one does not. Removed last, the other takes the marker.
TEST_F(UninstallRemoval, TheSettingsMarkerStaysWhileAnotherVersionIsListed)
{
    const std::wstring list = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
    const struct
    {
        const wchar_t* key;
        const wchar_t* publisher;
        const wchar_t* version;
        bool isAnotherVersion;
    } entries[] = {
        {L"TOLVA_CorvaneVer.0.9.0", L"TOLVA", L"Ver.0.9.0", true},
        {L"tolva_corvaneVer.0.9.0", L"TOLVA", L"Ver.0.9.0", true}, // key names know no case
        {L"TOLVA_CorvaneLiteVer.1", L"TOLVA", L"Ver.1", false},    // another product
        {L"TOLVA_CorvaneVer.0.9.0", L"Someone", L"Ver.0.9.0", false},
        {L"TOLVA_CorvaneVer.0.9.0", L"TOLVA", L"Ver.0.9.1", false}, // not its own version
        {L"TOLVA_Corvane", L"TOLVA", L"", false},
        {L"OTHER_CorvaneVer.0.9.0", L"TOLVA", L"Ver.0.9.0", false},
    };
    for (const auto& entry : entries)
    {
        SCOPED_TRACE(driver::Narrow(entry.key) + " by " + driver::Narrow(entry.publisher) + ", " +
                     driver::Narrow(entry.version));
        const std::wstring other = list + entry.key;
        ASSERT_TRUE(WriteText(HKEY_LOCAL_MACHINE, other, L"Publisher", entry.publisher));
        ASSERT_TRUE(WriteText(HKEY_LOCAL_MACHINE, other, L"DisplayVersion", entry.version));
        EXPECT_EQ(entry.isAnotherVersion ? 1 : 0, AnotherVersionListed());

        EXPECT_EQ(EXIT_REMOVED, RemoveInPlace());
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ(Message(IDS_U_DONE), boxes[0].text);
        EXPECT_FALSE(testfiles::Exists(installFolder));
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath));
        EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, other.c_str()));
        EXPECT_EQ(entry.isAnotherVersion, KeyExists(HKEY_CURRENT_USER, ProductKey));

        // The other version's removal, the last one, takes the marker with it.
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, other.c_str());
        RemovalResult last;
        ZeroMemory(&last, sizeof(last));
        RemoveSettingsMarker(&last);
        EXPECT_FALSE(AnythingLeft(&last.left));
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\tolva"));
        Clean();
        LayOut();
    }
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
        // Held open by another program, without delete sharing: it cannot be deleted now.
        OwnedHandle held(CreateFileW(refusedPath.c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0,
                                     NULL));
        ASSERT_NE(INVALID_HANDLE_VALUE, held.Get());

        EXPECT_EQ(EXIT_INCOMPLETE, RemoveInPlace());
        held.Reset(NULL);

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

// The install folder or the maker's a link to another program's folder, or a folder
// others may change: nothing is deleted in it or through it. The folder is listed and
// the entry stays; the rest goes.
TEST_F(UninstallRemoval, AProductFolderThatIsALinkOrOthersMayChangeKeepsEverythingInIt)
{
    enum Way
    {
        InstallFolderLinked,
        MakerFolderLinked,
        InstallFolderOwnedByAUser,
        MakerFolderWritableByUsers
    };
    const struct
    {
        const char* name;
        Way way;
    } cases[] = {
        {"the install folder a link to another program's folder", InstallFolderLinked},
        {"the maker folder a link to another maker's folder", MakerFolderLinked},
        {"the install folder owned by a user", InstallFolderOwnedByAUser},
        {"the maker folder writable by Users", MakerFolderWritableByUsers},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.name);
        if (item.way != cases[0].way)
        {
            // What the case before left, then the installation laid out anew.
            driver::RemoveTree(programFiles);
            ASSERT_NO_FATAL_FAILURE(LayOut());
        }
        const std::wstring other = std::wstring(Elsewhere) + L"\\other";
        std::wstring link;
        if (item.way == InstallFolderLinked || item.way == MakerFolderLinked)
        {
            // Another program's files where the product's were, reached through a link.
            link = item.way == InstallFolderLinked ? installFolder : makerFolder;
            ASSERT_TRUE(MoveFileW(link.c_str(), other.c_str()));
            ASSERT_TRUE(links::CreateUnixSymlink(other, link));
        }
        else
        {
            planted::Planted.folder =
                item.way == InstallFolderOwnedByAUser ? installFolder : makerFolder;
            planted::Planted.sddl =
                item.way == InstallFolderOwnedByAUser
                    ? L"O:S-1-5-21-1-2-3-1001D:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)"
                    : L"O:BAD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1301bf;;;BU)";
            planted::Planted.original = reinterpret_cast<planted::GetSecurityInfoFunction>(
                HookImport("advapi32.dll", "GetSecurityInfo",
                           reinterpret_cast<void*>(planted::PlantedSecurityInfo)));
            ASSERT_NE(nullptr, planted::Planted.original);
        }

        int exitCode = RemoveInPlace();
        if (planted::Planted.original != NULL)
            HookImport("advapi32.dll", "GetSecurityInfo",
                       reinterpret_cast<void*>(planted::Planted.original));
        planted::Planted.original = NULL;

        EXPECT_EQ(EXIT_INCOMPLETE, exitCode);
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ(Message(IDS_U_INCOMPLETE) + L"\n" + installFolder, boxes[0].text);
        for (int i = 0; i < PAYLOAD_FILE_COUNT; ++i)
        {
            EXPECT_TRUE(testfiles::Exists(InstalledFile(i))) << i;
        }
        EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath));
        EXPECT_FALSE(IsPending(InstalledFile(PAYLOAD_UNINSTALLER)));
        EXPECT_FALSE(testfiles::Exists(desktopLink)) << "the rest goes all the same";
        if (!link.empty())
        {
            ASSERT_TRUE(links::RemoveUnixSymlink(link));
            ASSERT_TRUE(MoveFileW(other.c_str(), link.c_str()));
        }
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
    OwnedKey elsewhere;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Elsewhere", 0,
                                           KEY_QUERY_VALUE, elsewhere.Receive()));
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(elsewhere.Get(), L"Install", NULL, NULL, NULL, NULL));
    elsewhere.Reset(NULL);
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
// withdrawn. That step comes after the caller has its exit code, so it cannot change it:
// the delete stays for the restart, where it names no file (a setup before then takes it
// out), and the box says what waits.
TEST_F(UninstallRemoval, ARestartDeleteThatCannotBeWithdrawnWaitsForTheRestart)
{
    const std::vector<std::wstring> odd = {OtherEntry, L""};
    ASSERT_TRUE(pending::Write(pending::ValueNames[0], REG_MULTI_SZ, pending::Bytes(odd)));
    refusePending = true;
    EXPECT_EQ(EXIT_REMOVED, RemoveInPlace());
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(Message(IDS_U_PENDING) + L"\n" + InstalledFile(PAYLOAD_UNINSTALLER), boxes[0].text);
    EXPECT_FALSE(testfiles::Exists(InstalledFile(PAYLOAD_UNINSTALLER)));
    EXPECT_TRUE(IsPending(InstalledFile(PAYLOAD_UNINSTALLER)));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath));
    std::vector<std::wstring> now = pending::Strings(pending::Read(pending::ValueNames[0]).bytes);
    ASSERT_LE(odd.size(), now.size());
    EXPECT_TRUE(std::equal(odd.begin(), odd.end(), now.begin())) << "the list was rewritten";
}

// Removing in place (no copy could be made) asks again whether Corvane runs, as the copy
// does: started while the question showed, it keeps every file.
TEST_F(UninstallRemoval, InPlaceTheProductIsAskedForAgain)
{
    OwnedHandle product(CreateMutexW(NULL, TRUE, L"Corvane_Mutex"));
    ASSERT_NE(nullptr, product.Get());
    EXPECT_EQ(EXIT_PRODUCT_RUNNING, RemoveInPlace());
    product.Reset(NULL);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(Message(IDS_U_RUNNING), boxes[0].text);
    EXPECT_EQ(static_cast<UINT>(MB_OK | MB_ICONERROR), boxes[0].style);
    for (int i = 0; i < PAYLOAD_FILE_COUNT; ++i)
        EXPECT_TRUE(testfiles::Exists(InstalledFile(i))) << i;
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath));
    EXPECT_FALSE(IsPending(InstalledFile(PAYLOAD_UNINSTALLER)));
    // The check keeps its handle of the mutex for the rest of this process: no second run.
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
        {"another setup or removal runs", OutcomeBusy, 0, false, 0, 0, EXIT_BUSY, IDS_U_BUSY,
         Message(IDS_U_BUSY), MB_OK | MB_ICONERROR},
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
