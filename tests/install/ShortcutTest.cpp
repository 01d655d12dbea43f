// Shortcuts written through the real shell link object and read back.
#include "InstallTestSupport.h"

#include "install/Install.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <aclapi.h>
#include <process.h>
#include <sddl.h>
#include <shlobj.h>
#include <winioctl.h>

#include <string>
#include <vector>

#include "common/Owned.h"
#include "common/guard/HeldFile.h"
#include "harness/Links.h"
#include "harness/PipeWatch.h"
#include "corvane_identity.h"

namespace
{

class Shortcut : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        folder = FreshScratchFolder(L"cvnlinks");
        target = folder + L"\\Target App.exe";
        otherTarget = folder + L"\\Other Target.exe";
        driver::WriteWholeFile(target, "MZ");
        driver::WriteWholeFile(otherTarget, "MZ");
    }
    std::wstring folder, target, otherTarget;
};

// Everything a shortcut can carry besides its target, as the link object reads it.
struct LinkFields
{
    bool loaded = false;
    std::wstring target, arguments, workingDirectory, description, iconPath;
    int iconIndex = -1, showCommand = -1;
    WORD hotkey = 0xFFFF;
};

LinkFields ReadLink(const std::wstring& path)
{
    LinkFields fields;
    ComApartment apartment;
    ComPtr<IShellLinkW> held;
    ComPtr<IPersistFile> file;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   (void**)held.Receive())) &&
        SUCCEEDED(held.Get()->QueryInterface(IID_IPersistFile, (void**)file.Receive())) &&
        SUCCEEDED(file.Get()->Load(path.c_str(), STGM_READ)))
    {
        IShellLinkW* link = held.Get();
        wchar_t text[MAX_PATH];
        fields.loaded = true;
        text[0] = 0;
        link->GetPath(text, MAX_PATH, NULL, SLGP_RAWPATH);
        fields.target = text;
        text[0] = 0;
        link->GetArguments(text, MAX_PATH);
        fields.arguments = text;
        text[0] = 0;
        link->GetWorkingDirectory(text, MAX_PATH);
        fields.workingDirectory = text;
        text[0] = 0;
        link->GetDescription(text, MAX_PATH);
        fields.description = text;
        text[0] = 0;
        link->GetIconLocation(text, MAX_PATH, &fields.iconIndex);
        fields.iconPath = text;
        link->GetShowCmd(&fields.showCommand);
        link->GetHotkey(&fields.hotkey);
    }
    return fields;
}

TEST_F(Shortcut, SavedLinkOpensTheTargetAndCarriesNothingElse)
{
    std::wstring link = folder + L"\\Corvane " CORVANE_VERSION_TAG_W L".lnk";
    ASSERT_EQ(1, CreateShortcut(link.c_str(), target.c_str()));
    ASSERT_TRUE(Exists(link));
    LinkFields fields = ReadLink(link);
    ASSERT_TRUE(fields.loaded);
    EXPECT_EQ(target, fields.target);
    EXPECT_EQ(L"", fields.arguments);
    EXPECT_EQ(L"", fields.workingDirectory);
    EXPECT_EQ(L"", fields.description);
    EXPECT_EQ(L"", fields.iconPath);
    EXPECT_EQ(0, fields.iconIndex);
    EXPECT_EQ(SW_SHOWNORMAL, fields.showCommand);
    EXPECT_EQ(0, fields.hotkey);
}

TEST_F(Shortcut, ALinkInAMissingFolderGivesZeroAndNoFile)
{
    std::wstring link = folder + L"\\No Such Folder\\Corvane " CORVANE_VERSION_TAG_W L".lnk";
    EXPECT_EQ(0, CreateShortcut(link.c_str(), target.c_str()));
    EXPECT_FALSE(Exists(link));
    EXPECT_FALSE(Exists(folder + L"\\No Such Folder"));
}

TEST_F(Shortcut, CallsInARowEachWriteTheirOwnLinkAndOverwrite)
{
    std::wstring programs = folder + L"\\Programs.lnk";
    std::wstring desktop = folder + L"\\Desktop.lnk";
    ASSERT_EQ(1, CreateShortcut(programs.c_str(), target.c_str()));
    ASSERT_EQ(1, CreateShortcut(desktop.c_str(), target.c_str()));
    EXPECT_EQ(target, ShortcutTarget(programs));
    EXPECT_EQ(target, ShortcutTarget(desktop));
    // Over an existing link, Save decides alone.
    ASSERT_EQ(1, CreateShortcut(desktop.c_str(), otherTarget.c_str()));
    EXPECT_EQ(otherTarget, ShortcutTarget(desktop));
    EXPECT_EQ(target, ShortcutTarget(programs));
}

TEST_F(Shortcut, ALinkPathTakenByAFolderGivesZero)
{
    std::wstring link = folder + L"\\Taken.lnk";
    ASSERT_TRUE(CreateDirectoryW(link.c_str(), NULL));
    EXPECT_EQ(0, CreateShortcut(link.c_str(), target.c_str()));
    EXPECT_TRUE(IsFolder(link));
}

// A link of the user's where the shortcut goes: a second name of another file or a
// symbolic link to one. The call gives 0 and the file the link leads to keeps its bytes
// (or is never made).
TEST_F(Shortcut, NothingIsWrittenThroughALinkOfTheUsers)
{
    std::wstring elsewhere = folder + L"\\elsewhere";
    ASSERT_TRUE(CreateDirectoryW(elsewhere.c_str(), NULL));
    std::wstring victim = elsewhere + L"\\victim.lnk";
    struct LinkCase
    {
        const char* name;
        std::wstring link;    // where the shortcut is written
        std::wstring reached; // what the link leads to
        bool existing;        // the file reached is there before
    };
    const LinkCase cases[] = {
        {"hard link", folder + L"\\Hard.lnk", victim, true},
        {"symbolic link", folder + L"\\Symbolic.lnk", victim, true},
        {"dangling symbolic link", folder + L"\\Dangling.lnk", elsewhere + L"\\new.lnk", false},
    };
    for (const LinkCase& item : cases)
    {
        SCOPED_TRACE(item.name);
        DeleteFileW(victim.c_str());
        ASSERT_TRUE(driver::WriteWholeFile(victim, "the user's file"));
        bool made = false;
        if (std::string(item.name) == "hard link")
            made = CreateHardLinkW(item.link.c_str(), victim.c_str(), NULL) != 0;
        else if (item.existing)
            made = links::CreateUnixSymlink(victim, item.link);
        else // made to a file that then goes, so that the link leads nowhere
            made = driver::WriteWholeFile(item.reached, "gone") &&
                   links::CreateUnixSymlink(item.reached, item.link) &&
                   DeleteFileW(item.reached.c_str());
        ASSERT_TRUE(made) << "the link cannot be made";

        EXPECT_EQ(0, CreateShortcut(item.link.c_str(), target.c_str()));

        std::string bytes;
        if (item.existing)
        {
            ASSERT_TRUE(driver::ReadWholeFile(item.reached, bytes));
            EXPECT_EQ("the user's file", bytes);
        }
        else
        {
            EXPECT_FALSE(Exists(item.reached)) << "a file was made through the link";
        }
        ASSERT_TRUE(driver::ReadWholeFile(victim, bytes));
        EXPECT_EQ("the user's file", bytes);
    }
}

// The folder itself a link of the user's to another folder the user may write (a
// desktop moved elsewhere): where it leads is the user's choice, and the shortcut is
// written there.
TEST_F(Shortcut, AFolderThatIsALinkOfTheUsersGetsTheShortcutWhereItLeads)
{
    std::wstring elsewhere = folder + L"\\elsewhere";
    ASSERT_TRUE(CreateDirectoryW(elsewhere.c_str(), NULL));
    ASSERT_TRUE(links::CreateUnixSymlink(elsewhere, folder + L"\\Linked folder"));
    std::wstring link = folder + L"\\Linked folder\\Corvane " CORVANE_VERSION_TAG_W L".lnk";
    EXPECT_EQ(1, CreateShortcut(link.c_str(), target.c_str()));
    EXPECT_EQ(target, ShortcutTarget(elsewhere + L"\\Corvane " CORVANE_VERSION_TAG_W L".lnk"));
}

// A reparse point that stands for no other name, such as a file-sync client's
// placeholder, is the file itself: the shortcut is written into it.
TEST_F(Shortcut, APlaceholderThatRedirectsNowhereIsAnOrdinaryFile)
{
    std::wstring link = folder + L"\\Placeholder.lnk";
    OwnedHandle file(
        CreateFileW(link.c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL));
    ASSERT_NE(INVALID_HANDLE_VALUE, file.Get());
    // REPARSE_DATA_BUFFER of a file-sync tag (not a name surrogate) and no data.
    DWORD header[2] = {0x9000001A, 0};
    DWORD returned = 0;
    BOOL set = DeviceIoControl(file.Get(), FSCTL_SET_REPARSE_POINT, header, sizeof(header), NULL, 0,
                               &returned, NULL);
    file.Reset(NULL);
    if (!set || !(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "not meaningful here: the system makes no such reparse point";
    EXPECT_EQ(1, CreateShortcut(link.c_str(), target.c_str()));
    EXPECT_EQ(target, ShortcutTarget(link));
}

// A shortcut path that leads to a named pipe of the user's, as a shell-folder value may:
// opening it would connect this elevated program to the user's pipe server. Neither
// writing the shortcut nor reading it (as the uninstaller does) opens it.
TEST_F(Shortcut, NoPipeIsOpenedWhereAShortcutWouldGo)
{
    if (!pipewatch::ConnectionsShow())
        GTEST_SKIP() << "not meaningful here: a client's connection does not show";
    struct PipeCase
    {
        const char* name;
        std::wstring pipe;                         // the name after the pipes' root
        std::wstring (*link)(const std::wstring&); // the shortcut's path for that pipe
    };
    const PipeCase cases[] = {
        {"the folder a pipe", L"cvn-folder",
         [](const std::wstring& pipe) { return L"\\\\.\\pipe\\" + pipe + L"\\Corvane.lnk"; }},
        {"the folder the pipes' root", L"cvn-root.lnk",
         [](const std::wstring& pipe) { return L"\\\\.\\pipe\\" + pipe; }},
        {"the folder a pipe, behind \\\\?\\", L"cvn-verbatim",
         [](const std::wstring& pipe) { return L"\\\\?\\pipe\\" + pipe + L"\\Corvane.lnk"; }},
    };
    for (const PipeCase& item : cases)
    {
        SCOPED_TRACE(item.name);
        for (int toWrite : {1, 0})
        {
            SCOPED_TRACE(toWrite ? "writing" : "reading");
            pipewatch::PipeWatch watch;
            ASSERT_TRUE(watch.Listen(item.pipe));
            std::wstring link = item.link(item.pipe);
            if (toWrite)
            {
                EXPECT_EQ(0, CreateShortcut(link.c_str(), target.c_str()));
            }
            else
            {
                HeldFile held;
                EXPECT_NE(HeldFileOpened, OpenHeldFile(link.c_str(), 0, &held));
            }
            EXPECT_FALSE(watch.Connected()) << "the pipe was connected to";
        }
    }
}

// The owner of the file or folder at `path`, as an SDDL SID string; empty if unreadable.
std::wstring OwnerOf(const std::wstring& path)
{
    PSID owner = NULL;
    PSECURITY_DESCRIPTOR descriptor = NULL;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                              NULL, NULL, NULL, &descriptor) != ERROR_SUCCESS)
        return L"";
    OwnedLocal heldDescriptor(descriptor);
    wchar_t* sid = NULL;
    if (!ConvertSidToStringSidW(owner, &sid))
        return L"";
    OwnedLocal heldSid(sid);
    return sid;
}

std::wstring UserOf(HANDLE token)
{
    union
    {
        TOKEN_USER user;
        BYTE bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    } buffer;
    DWORD size = 0;
    wchar_t* sid = NULL;
    std::wstring text;
    if (GetTokenInformation(token, TokenUser, &buffer, sizeof(buffer), &size) &&
        ConvertSidToStringSidW(buffer.user.User.Sid, &sid))
    {
        OwnedLocal heldSid(sid);
        text = sid;
    }
    return text;
}

// A folder of the user's where the user may add files but not delete entries (as a
// shared folder is often set up): one where a file's creator may do anything with it,
// and one where nobody but Administrators may. Elevated, the setup makes the shortcut as
// the user would have: owned by the user, whom the creator's rights then reach; where
// the user could not delete it again, it is not kept. Wine makes every file the user's
// and weighs no inherited rights: there the test calibrates and skips.
TEST_F(Shortcut, ANewShortcutIsTheUsersAndKeptOnlyWhereTheUserMayDeleteIt)
{
    OwnedHandle held;
    ASSERT_EQ(1, AcquireUserToken(held.Receive()));
    HANDLE user = held.Get();
    if (user == NULL)
        GTEST_SKIP() << "not meaningful here: this process runs as the user itself";
    std::wstring userSid = UserOf(user);
    ASSERT_FALSE(userSid.empty());
    std::wstring probe = folder + L"\\probe.txt";
    ASSERT_TRUE(driver::WriteWholeFile(probe, "owner"));
    if (OwnerOf(probe) == userSid)
        GTEST_SKIP() << "not meaningful here: what this process makes is the user's already";
    struct OwnerCase
    {
        const char* name;
        const wchar_t* creatorRights; // what the folder gives a file's creator
        int made;
    };
    const OwnerCase cases[] = {
        {"the creator may do anything", L"(A;OIIO;FA;;;CO)", 1},
        {"nobody but Administrators may delete", L"", 0},
    };
    for (const OwnerCase& item : cases)
    {
        SCOPED_TRACE(item.name);
        std::wstring shared = folder + L"\\shared " + std::to_wstring(&item - cases);
        std::wstring sddl = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;;0x1200a3;;;" + userSid + L")" +
                            item.creatorRights;
        PSECURITY_DESCRIPTOR descriptor = NULL;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
            sddl.c_str(), SDDL_REVISION_1, &descriptor, NULL));
        OwnedLocal heldDescriptor(descriptor);
        SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor, FALSE};
        ASSERT_TRUE(CreateDirectoryW(shared.c_str(), &attributes));
        std::wstring link = shared + L"\\Corvane.lnk";
        EXPECT_EQ(item.made, CreateShortcut(link.c_str(), target.c_str()));
        EXPECT_EQ(item.made != 0, Exists(link));
        if (item.made)
        {
            EXPECT_EQ(userSid, OwnerOf(link));
            HeldFile held;
            ASSERT_EQ(HeldFileOpened, OpenHeldFile(link.c_str(), 0, &held));
            EXPECT_EQ(1, DeleteHeldFile(&held));
        }
    }
}

// What COM looks like on a thread after one CreateShortcut call.
struct ApartmentCase
{
    bool callerInMta; // otherwise COM is not initialised by the caller
    std::wstring link, target;
    int result;
    HRESULT reinitialise; // CoInitializeEx(MTA) after the call
};

unsigned __stdcall ApartmentThread(void* argument)
{
    ApartmentCase* item = (ApartmentCase*)argument;
    bool initialised = false;
    if (item->callerInMta)
        initialised = SUCCEEDED(CoInitializeEx(NULL, COINIT_MULTITHREADED));
    item->result = CreateShortcut(item->link.c_str(), item->target.c_str());
    item->reinitialise = CoInitializeEx(NULL, COINIT_MULTITHREADED);
    if (SUCCEEDED(item->reinitialise))
        CoUninitialize();
    if (initialised)
        CoUninitialize();
    return 0;
}

TEST_F(Shortcut, EachCallLeavesTheThreadsApartmentAsItFoundIt)
{
    ApartmentCase fresh = {false, folder + L"\\Fresh.lnk", target, -1, E_FAIL};
    ApartmentCase multithreaded = {true, folder + L"\\Mta.lnk", target, -1, E_FAIL};
    for (ApartmentCase* item : {&fresh, &multithreaded})
    {
        OwnedHandle thread((HANDLE)_beginthreadex(NULL, 0, ApartmentThread, item, 0, NULL));
        ASSERT_NE((HANDLE)NULL, thread.Get());
        WaitForSingleObject(thread.Get(), INFINITE);
    }
    // No COM left behind: the thread may enter any apartment afterwards.
    EXPECT_EQ(1, fresh.result);
    EXPECT_EQ(S_OK, fresh.reinitialise);
    EXPECT_EQ(target, ShortcutTarget(fresh.link));
    // The caller's multithreaded apartment is still entered (S_FALSE), not torn down.
    EXPECT_EQ(S_FALSE, multithreaded.reinitialise);
    if (multithreaded.result == 1)
    {
        EXPECT_EQ(target, ShortcutTarget(multithreaded.link));
    }
}

} // namespace
