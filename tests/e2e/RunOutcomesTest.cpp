// How a run of the setup ends, as whoever started it learns it: the exit code of each
// way, one run at a time, and the work folders of runs that were ended by force.
// (The payload that cannot be unpacked, exit code 2, is shown by the payload variants'
// tests: this setup's payload is whole.)
#include <windows.h>

#include <sddl.h>

#include "common/Constants.h"
#include "common/Owned.h"
#include "e2e/Boxes.h"
#include "e2e/Machine.h"
#include "e2e/Scenario.h"
#include "e2e/Texts.h"

#include <algorithm>

namespace e2e
{
namespace
{

const wchar_t RunLockName[] = L"Global\\Corvane_Setup_Run";

// The run lock as a setup or a removal holds it.
struct HeldRunLock
{
    OwnedHandle mutex{CreateMutexW(NULL, TRUE, RunLockName)};
    ~HeldRunLock()
    {
        if (mutex.IsHeld())
            ReleaseMutex(mutex.Get());
    }
};

// The box a refused setup shows: the busy text, an error icon, the product's name.
::testing::AssertionResult ShowsBusyBox(SetupRun& setup)
{
    return AnswerRefusal(setup, IDS_SETUP_BUSY);
}

// ---- The installing page -------------------------------------------------------

// Another program posts the success message (WM_APP + 1) while the worker still runs:
// the installation fails all the same, and so the wizard and the exit code say. Posted
// at once after Next, it arrives while the worker runs (the worker reports no sooner than
// a second later); however late it came, the failure would stand.
TEST(RunOutcomes, ASuccessPostedByAnotherProgramDuringTheInstallationChangesNothing)
{
    ASSERT_TRUE(driver::WriteWholeFile(MakerFolder(), "a file, not a folder"));
    {
        SetupRun setup;
        ASSERT_TRUE(StartSetup(setup));
        ASSERT_TRUE(WaitForWizard(setup));
        ASSERT_TRUE(GoToPage(setup, Confirm));
        ASSERT_TRUE(Next(setup));
        ASSERT_NE(0, PostMessageW(setup.wizard, WM_APP + 1, 0, 0));
        ASSERT_TRUE(WaitForPage(setup, Failed, InstallCeiling));
        EXPECT_TRUE(ShowsPage(setup, Failed));
        ASSERT_TRUE(Close(setup));
        EXPECT_EQ(4, WaitForExit(setup));
    }
    DeleteFileW(MakerFolder().c_str());
    EXPECT_TRUE(NothingInstalled());
}

// ---- Each way a run ends, with its exit code -----------------------------------

struct Path
{
    const char* name;
    long exitCode;
    // Brings the started setup to its end as the way goes; false when it could not.
    ::testing::AssertionResult (*walk)(SetupRun& setup);
};

::testing::AssertionResult CancelOnWelcome(SetupRun& setup)
{
    ::testing::AssertionResult shown = WaitForWizard(setup);
    return shown ? Cancel(setup) : shown;
}

::testing::AssertionResult CancelOnConfirm(SetupRun& setup)
{
    ::testing::AssertionResult walked = WaitForWizard(setup);
    if (walked)
        walked = GoToPage(setup, Confirm);
    return walked ? Cancel(setup) : walked;
}

::testing::AssertionResult InstallThenClose(SetupRun& setup, int page)
{
    ::testing::AssertionResult walked = WaitForWizard(setup);
    return walked ? InstallAndClose(setup, page) : walked;
}

::testing::AssertionResult Installed(SetupRun& setup)
{
    return InstallThenClose(setup, Complete);
}

// A plain file named TOLVA where the maker's folder goes.
::testing::AssertionResult FailedInstallation(SetupRun& setup)
{
    if (!driver::WriteWholeFile(MakerFolder(), "a file, not a folder"))
        return ::testing::AssertionFailure() << "no file TOLVA";
    ::testing::AssertionResult walked = InstallThenClose(setup, Failed);
    DeleteFileW(MakerFolder().c_str());
    return walked;
}

::testing::AssertionResult ProductRunning(SetupRun& setup)
{
    return AnswerRefusal(setup, IDS_PRODUCT_RUNNING);
}

TEST(RunOutcomes, EachWayARunEndsHasItsExitCode)
{
    const Path paths[] = {
        {"cancelled on the welcome page", 1, CancelOnWelcome},
        {"cancelled on the confirmation page", 1, CancelOnConfirm},
        {"Corvane runs", 3, ProductRunning},
        {"the installation failed", 4, FailedInstallation},
        {"a removal runs", 5, ShowsBusyBox},
        {"installed", 0, Installed},
    };
    for (const Path& path : paths)
    {
        SCOPED_TRACE(path.name);
        OwnedHandle product;
        if (path.walk == ProductRunning)
            product.Reset(CreateMutexW(NULL, TRUE, L"Corvane_Mutex"));
        HeldRunLock* lock = path.walk == ShowsBusyBox ? new HeldRunLock : nullptr;
        {
            SetupRun setup;
            ASSERT_TRUE(StartSetup(setup));
            EXPECT_TRUE(path.walk(setup));
            EXPECT_EQ(path.exitCode, WaitForExit(setup));
        }
        delete lock;
        product.Reset(NULL);
        EXPECT_TRUE(WorkFolders().empty());
        if (path.exitCode != 0)
            EXPECT_TRUE(NothingInstalled());
    }
}

// ---- One run at a time -----------------------------------------------------------

TEST(RunOutcomes, ASecondSetupBringsTheFirstWizardToTheFrontAndEnds)
{
    SetupRun first;
    ASSERT_TRUE(StartSetup(first));
    ASSERT_TRUE(WaitForWizard(first));
    ASSERT_TRUE(GoToPage(first, License));
    std::vector<std::wstring> folders = WorkFolders();
    ASSERT_EQ(1u, folders.size());
    // Something else in front meanwhile, as a person works on.
    HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 200, 100, NULL, NULL, NULL, NULL);
    ASSERT_NE(nullptr, other);
    SetForegroundWindow(other);

    SetupRun second;
    ASSERT_TRUE(StartSetup(second));
    EXPECT_EQ(5, WaitForExit(second)) << "another setup runs";
    EXPECT_EQ(folders, WorkFolders()) << "the second setup unpacked nothing";
    // The window manager takes the new foreground in its own time.
    HWND wizard = first.wizard;
    EXPECT_TRUE(driver::WaitUntil(
        [](void* arg) { return GetForegroundWindow() == *static_cast<HWND*>(arg); }, &wizard, 5000))
        << "the running wizard is not in front";
    DestroyWindow(other);

    EXPECT_TRUE(ShowsPage(first, License)) << "the first setup goes on where it was";
    ASSERT_TRUE(Cancel(first));
    EXPECT_EQ(1, WaitForExit(first));
    EXPECT_TRUE(WorkFolders().empty());
}

// ---- Work folders of runs ended by force -----------------------------------------

// Ends the setup by force at a moment of the installation.
struct Moment
{
    const char* name;
    ::testing::AssertionResult (*reach)(SetupRun& setup);
};

::testing::AssertionResult WizardShows(SetupRun& setup)
{
    return WaitForWizard(setup);
}

::testing::AssertionResult InstallingPage(SetupRun& setup)
{
    ::testing::AssertionResult reached = WaitForWizard(setup);
    if (reached)
        reached = GoToPage(setup, Confirm);
    return reached ? Next(setup) : reached;
}

::testing::AssertionResult CompletePage(SetupRun& setup)
{
    ::testing::AssertionResult reached = WaitForWizard(setup);
    return reached ? InstallUntil(setup, Complete) : reached;
}

TEST(KilledRuns, TheNextRunSweepsTheWorkFolderOfAKilledSetup)
{
    const Moment moments[] = {
        {"the wizard shows", WizardShows},
        {"the installation runs", InstallingPage},
        {"the installation is complete", CompletePage},
    };
    for (const Moment& moment : moments)
    {
        SCOPED_TRACE(moment.name);
        std::vector<std::wstring> left;
        {
            SetupRun killed;
            ASSERT_TRUE(StartSetup(killed));
            ASSERT_TRUE(moment.reach(killed));
            ASSERT_NE(0, TerminateProcess(killed.process.process.Get(), 99));
            EXPECT_EQ(99, WaitForExit(killed));
            left = WorkFolders();
            ASSERT_EQ(1u, left.size()) << "a setup ended by force keeps its folder";
            EXPECT_FALSE(driver::ListFolder(left[0]).empty()) << "with the payload in it";
        }
        // The next run, also one that goes no further than the running-product box.
        OwnedHandle product(CreateMutexW(NULL, TRUE, L"Corvane_Mutex"));
        {
            SetupRun next;
            ASSERT_TRUE(StartSetup(next));
            HWND box = WaitForMessageBox(next);
            ASSERT_NE(nullptr, box);
            EXPECT_FALSE(driver::FileExists(left[0])) << "the leftover is still there";
            driver::Click(box, IDOK);
            EXPECT_EQ(3, WaitForExit(next));
        }
        product.Reset(NULL);
        EXPECT_TRUE(WorkFolders().empty());
    }
}

// Folders of that name which are not certainly a killed run's own stay as they are.
struct LookAlike
{
    const char* name;
    const wchar_t* sddl; // NULL: the default descriptor of the folder Temp gives
    bool subfolder;      // a folder inside, which no run makes
    bool held;           // open in this process without delete sharing
    bool swept;
};

// Makes the look-alike at `path`; false when it could not be made. `held` then holds the
// folder open where the look-alike asks for it.
bool MakeLookAlike(const LookAlike& alike, const std::wstring& path, OwnedHandle& held)
{
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), NULL, FALSE};
    if (alike.sddl != NULL &&
        !ConvertStringSecurityDescriptorToSecurityDescriptorW(
            alike.sddl, SDDL_REVISION_1, &attributes.lpSecurityDescriptor, NULL))
        return false;
    OwnedLocal descriptor(attributes.lpSecurityDescriptor);
    if (!CreateDirectoryW(path.c_str(), &attributes))
        return false;
    std::wstring file = path + L"\\Corvane.exe";
    OwnedHandle written(CreateFileW(file.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, NULL));
    if (alike.subfolder)
        CreateDirectoryW((path + L"\\inner").c_str(), &attributes);
    if (!written.IsHeld())
        return false;
    if (alike.held)
        held.Reset(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, NULL));
    return !alike.held || held.IsHeld();
}

// The string form of this process's user.
std::wstring UserSid()
{
    OwnedHandle token;
    DWORD buffer[128];
    DWORD length = 0;
    wchar_t* text = NULL;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive()) ||
        !GetTokenInformation(token.Get(), TokenUser, buffer, sizeof buffer, &length) ||
        !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text))
        return L"";
    OwnedLocal held(text);
    return text;
}

// Makes the look-alikes in the program's temporary place, starts a setup up to its
// wizard and checks which of them it swept.
void ExpectSweptAsTheirKind(const LookAlike* alikes, size_t count)
{
    struct Made
    {
        std::wstring path;
        OwnedHandle held;
    };
    std::vector<Made> made;
    for (size_t i = 0; i < count; ++i)
    {
        wchar_t name[64];
        wsprintfW(name, L"%s%08X000000000000000000000000.tmp", i == 1 ? L"cvu" : L"cvn",
                  (unsigned)(0xA11CE0 + i));
        Made one = {ProgramTempPath() + name, OwnedHandle()};
        ASSERT_TRUE(MakeLookAlike(alikes[i], one.path, one.held)) << alikes[i].name;
        made.push_back(std::move(one));
    }
    SetupRun setup;
    ASSERT_TRUE(StartSetup(setup));
    ASSERT_TRUE(WaitForWizard(setup));
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(!alikes[i].swept, driver::FileExists(made[i].path)) << alikes[i].name;
    ASSERT_TRUE(Cancel(setup));
    EXPECT_EQ(1, WaitForExit(setup));
    for (Made& m : made)
    {
        m.held.Reset(NULL);
        driver::RemoveTree(m.path);
    }
}

const wchar_t Protected[] = L"O:BAD:PAI(A;OICI;FRFX;;;BU)(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";

TEST(KilledRuns, OnlyFoldersOfAKilledRunsShapeAreSwept)
{
    const LookAlike alikes[] = {
        {"as a killed setup leaves it", Protected, false, false, true},
        {"as a killed uninstaller copy leaves it", Protected, false, false, true},
        {"with a folder inside", Protected, true, false, false},
        {"held by a running program", Protected, false, true, false},
    };
    ExpectSweptAsTheirKind(alikes, sizeof alikes / sizeof alikes[0]);
}

// Whether this system keeps the descriptor a folder is created with (Wine may make one up
// from the Unix rights instead).
bool KeepsDescriptors()
{
    std::wstring probe = ProgramTempPath() + L"descriptor-probe";
    OwnedLocal descriptor;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(Protected, SDDL_REVISION_1,
                                                              descriptor.Receive(), NULL))
        return false;
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor.Get(), FALSE};
    BOOL made = CreateDirectoryW(probe.c_str(), &attributes);
    descriptor.Reset(NULL);
    if (!made)
        return false;
    BYTE buffer[4096];
    DWORD needed = 0;
    bool kept = false;
    {
        OwnedHandle folder(CreateFileW(probe.c_str(), READ_CONTROL,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, NULL));
        wchar_t* text = NULL;
        if (folder.IsHeld() &&
            GetKernelObjectSecurity(folder.Get(), OWNER_SECURITY_INFORMATION, buffer, sizeof buffer,
                                    &needed) &&
            ConvertSecurityDescriptorToStringSecurityDescriptorW(
                buffer, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION, &text, NULL))
        {
            OwnedLocal held(text);
            kept = std::wstring(text) == L"O:BA";
        }
    }
    RemoveDirectoryW(probe.c_str());
    return kept;
}

TEST(KilledRuns, FoldersOfAnotherDescriptorStay)
{
    if (!KeepsDescriptors())
        GTEST_SKIP() << "not meaningful here: this system does not keep the descriptor a folder "
                        "is created with (the decision is tested on descriptors in "
                        "payload_extract_tests' Leftovers)";
    const std::wstring user = UserSid();
    ASSERT_FALSE(user.empty());
    const std::wstring ownedByTheUser = L"O:" + user + L"D:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
    const LookAlike alikes[] = {
        {"as a killed setup leaves it", Protected, false, false, true},
        {"with Temp's own descriptor", NULL, false, false, false},
        {"owned by the user", ownedByTheUser.c_str(), false, false, false},
        {"writable by the users", L"O:BAD:PAI(A;OICI;FA;;;BU)(A;OICI;FA;;;BA)", false, false,
         false},
    };
    ExpectSweptAsTheirKind(alikes, sizeof alikes / sizeof alikes[0]);
}

} // namespace
} // namespace e2e
