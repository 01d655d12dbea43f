// The user who started the elevated setup runs other programs meanwhile, without
// elevation, in the places that user controls. This test program is that other
// process: it goes for the setup's work folder while the wizard is open, and points
// TEMP and TMP at a folder link that it re-points while the setup decodes.
#include <process.h>

#include "common/Owned.h"
#include "e2e/Inputs.h"
#include "e2e/Machine.h"
#include "e2e/Outcome.h"
#include "e2e/Scenario.h"

namespace e2e
{
namespace
{

std::string UnixScratch(const std::string& name)
{
    return driver::Narrow(driver::Environment(L"CORVANE_TEST_WORK")) + "/" + name;
}

std::wstring WindowsScratch(const std::string& name)
{
    return driver::WindowsPathFromUnix(UnixScratch(name));
}

// Starts pointing the Unix symbolic link `link` at `target`, as the user may at any
// moment (Wine shows such a link to its programs as a reparse point). Wine gives no
// process handle to wait on for a Unix program: callers look at the link instead.
bool PointLink(const std::string& link, const std::string& target)
{
    std::wstring command = L"Z:\\bin\\ln -sfn \"" + driver::Widen(target.c_str()) + L"\" \"" +
                           driver::Widen(link.c_str()) + L"\"";
    return StartUnixProgram(command);
}

bool LinkLeadsTo(const std::wstring& link, const std::wstring& marker)
{
    for (int i = 0; i < 100; ++i)
    {
        if (driver::FileExists(link + L"\\" + marker))
            return true;
        Sleep(50);
    }
    return false;
}

// A folder of the user's with a file of the decoder's name pattern and one more.
std::wstring UserFolder(const std::string& name)
{
    std::wstring folder = WindowsScratch(name);
    CreateDirectoryW(folder.c_str(), NULL);
    EXPECT_TRUE(driver::WriteWholeFile(folder + L"\\CVN1A2B.tmp", "the user's own file"));
    EXPECT_TRUE(driver::WriteWholeFile(folder + L"\\notes.txt", "the user's notes"));
    return folder;
}

::testing::AssertionResult UserFolderUntouched(const std::wstring& folder)
{
    std::vector<std::wstring> expected = {L"CVN1A2B.tmp", L"notes.txt"};
    std::vector<std::wstring> found = driver::ListFolder(folder);
    std::string a, b;
    if (found != expected)
        return ::testing::AssertionFailure()
               << driver::Narrow(folder) << " now holds " << found.size() << " entries";
    if (!driver::ReadWholeFile(folder + L"\\CVN1A2B.tmp", a) || a != "the user's own file" ||
        !driver::ReadWholeFile(folder + L"\\notes.txt", b) || b != "the user's notes")
        return ::testing::AssertionFailure()
               << "a file of " << driver::Narrow(folder) << " changed";
    return ::testing::AssertionSuccess();
}

TEST(HostileUser, TheWorkFolderCannotBeSwappedWhileTheWizardIsOpen)
{
    SetupRun setup;
    ASSERT_TRUE(StartSetup(setup));
    ASSERT_TRUE(WaitForWizard(setup));
    std::vector<std::wstring> folders = WorkFolders();
    ASSERT_EQ(1u, folders.size());
    const std::wstring folder = folders[0];

    // A folder of the same files but for a product of 44 bytes, ready to take its place.
    std::wstring decoy = WindowsScratch("decoy");
    ASSERT_TRUE(CreateDirectoryW(decoy.c_str(), NULL));
    for (const InstalledFile& file : InstalledFiles)
    {
        std::string bytes;
        ASSERT_TRUE(driver::ReadWholeFile(folder + L"\\" + file.name, bytes));
        if (file.name == InstalledFiles[0].name)
            bytes = std::string(44, 'x');
        ASSERT_TRUE(driver::WriteWholeFile(decoy + L"\\" + file.name, bytes));
    }

    std::wstring aside = folder + L".aside";
    EXPECT_FALSE(MoveFileW(folder.c_str(), aside.c_str())) << "the work folder was renamed";
    EXPECT_FALSE(MoveFileExW(folder.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(RemoveDirectoryW(folder.c_str()));
    EXPECT_FALSE(MoveFileExW(decoy.c_str(), folder.c_str(), MOVEFILE_REPLACE_EXISTING))
        << "another folder took the work folder's place";
    EXPECT_FALSE(driver::FileExists(aside));
    EXPECT_EQ(folders, WorkFolders());

    ASSERT_TRUE(InstallUntil(setup, Complete));
    ASSERT_TRUE(Close(setup));
    EXPECT_EQ(0, WaitForExit(setup));
    EXPECT_TRUE(InstalledFilesMatchInputs(setup.language));
    EXPECT_TRUE(WorkFolders().empty()) << "the setup removes its own folder as before";
}

struct Flipper
{
    std::string link, first, second;
    volatile LONG stop = 0;
    LONG flips = 0;
};

unsigned __stdcall Flip(void* argument)
{
    Flipper* flipper = static_cast<Flipper*>(argument);
    while (!flipper->stop && flipper->flips < 300)
    {
        PointLink(flipper->link, flipper->flips % 2 ? flipper->first : flipper->second);
        ++flipper->flips;
        Sleep(15);
    }
    return 0;
}

// TEMP and TMP as the user set them; restored on the way out.
struct TempAt
{
    std::wstring tmp = driver::Environment(L"TMP"), temp = driver::Environment(L"TEMP");
    explicit TempAt(const std::wstring& folder)
    {
        SetEnvironmentVariableW(L"TMP", folder.c_str());
        SetEnvironmentVariableW(L"TEMP", folder.c_str());
    }
    ~TempAt()
    {
        SetEnvironmentVariableW(L"TMP", tmp.empty() ? NULL : tmp.c_str());
        SetEnvironmentVariableW(L"TEMP", temp.empty() ? NULL : temp.c_str());
    }
};

TEST(HostileUser, ATempLinkThatIsRepointedLeadsTheSetupNowhere)
{
    std::wstring first = UserFolder("first");
    std::wstring second = UserFolder("second");
    Flipper flipper;
    flipper.link = UnixScratch("temp-link");
    flipper.first = UnixScratch("first");
    flipper.second = UnixScratch("second");
    // Calibration: the link leads Windows programs to the folder it names, then the other.
    ASSERT_TRUE(driver::WriteWholeFile(second + L"\\second.txt", "marks the second folder"));
    ASSERT_TRUE(PointLink(flipper.link, flipper.second));
    ASSERT_TRUE(LinkLeadsTo(WindowsScratch("temp-link"), L"second.txt"));
    ASSERT_TRUE(DeleteFileW((second + L"\\second.txt").c_str()));
    ASSERT_TRUE(driver::WriteWholeFile(first + L"\\first.txt", "marks the first folder"));
    ASSERT_TRUE(PointLink(flipper.link, flipper.first));
    ASSERT_TRUE(LinkLeadsTo(WindowsScratch("temp-link"), L"first.txt"));
    ASSERT_TRUE(DeleteFileW((first + L"\\first.txt").c_str()));

    OwnedHandle thread(reinterpret_cast<HANDLE>(_beginthreadex(NULL, 0, Flip, &flipper, 0, NULL)));
    ASSERT_TRUE(thread.IsHeld());
    // From here on one way out until the flipper has stopped: it uses this frame.
    SetupRun setup;
    ::testing::AssertionResult walk = ::testing::AssertionSuccess();
    {
        TempAt temp(WindowsScratch("temp-link") + L"\\");
        walk = StartSetup(setup);
    }
    if (walk)
        walk = WaitForWizard(setup);
    if (walk)
        walk = InstallUntil(setup, Complete);
    InterlockedExchange(&flipper.stop, 1);
    WaitForSingleObject(thread.Get(), 60000);
    thread.Reset(NULL);
    ASSERT_TRUE(walk);
    EXPECT_GT(flipper.flips, 0);
    ASSERT_TRUE(Close(setup));
    EXPECT_EQ(0, WaitForExit(setup));

    // Nothing was read, written or deleted through the link, and the payload is installed.
    EXPECT_TRUE(UserFolderUntouched(first));
    EXPECT_TRUE(UserFolderUntouched(second));
    EXPECT_TRUE(InstalledFilesMatchInputs(setup.language));
    EXPECT_TRUE(WorkFolders().empty());
}

} // namespace
} // namespace e2e
