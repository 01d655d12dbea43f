// A person removes Corvane while another program of theirs watches the place where the
// uninstaller makes its copy and tries to rename, delete and replace the copy's folder
// the moment it appears: every attempt fails, and only the real copy runs.
#include "e2e/Scenario.h"
#include "e2e/SuiteRun.h"
#include "e2e/Uninstall.h"

namespace e2e
{
namespace
{

struct SwapRun
{
    ::testing::AssertionResult walk = ::testing::AssertionSuccess();
    Removal removal;
    std::string report;
    long swapperExit = -1;
    driver::Process swapper;
    std::wstring stop;

    void Take();
};

// Once the copy shows its closing box its work is done: the watcher stops there, as
// the folder is the copy's to leave once it has ended.
void StopSwapper(void* argument)
{
    SwapRun* run = static_cast<SwapRun*>(argument);
    driver::WriteWholeFile(run->stop, "stop");
    run->swapperExit = driver::WaitForExit(run->swapper, ExitCeiling);
}

void SwapRun::Take()
{
    walk = InstallProduct();
    if (!walk)
        return;
    std::wstring place = ProgramTempPath();
    std::wstring reportPath = driver::ScratchFolder() + L"\\swapper-report.txt";
    stop = driver::ScratchFolder() + L"\\swapper-stop";
    // Watching before Yes is pressed, so it sees the folder as soon as it is made.
    swapper = driver::Start(driver::PathFromEnvironment(L"CORVANE_SWAPPER_EXE"),
                            L"--watch \"" + place.substr(0, place.size() - 1) + L"\" \"" +
                                reportPath + L"\" \"" + stop + L"\" 60000");
    if (!swapper.process.IsHeld())
    {
        walk = ::testing::AssertionFailure() << "the swapper does not start";
        return;
    }
    Sleep(500); // it has taken its first look
    removal.whileResultShows = StopSwapper;
    removal.whileResultArgument = this;
    RemoveWithYes(removal, RegisteredUninstallCommand());
    if (swapperExit == -1)
        StopSwapper(this);
    driver::Close(swapper);
    driver::ReadWholeFile(reportPath, report);
    walk = removal.walk;
}

using UninstallSwap = SuiteRun<SwapRun>;

TEST_F(UninstallSwap, EveryAttemptOnTheCopysFolderFails)
{
    EXPECT_EQ(0, run->swapperExit);
    EXPECT_EQ(0u, run->report.find("seen=1 ")) << run->report;
    EXPECT_EQ(std::string::npos, run->report.find("attempts=0 ")) << run->report;
    EXPECT_NE(std::string::npos, run->report.find(" renamed=0 deleted=0")) << run->report;
}

TEST_F(UninstallSwap, OnlyTheRealCopyRunsAndRemovesTheProduct)
{
    EXPECT_FALSE(driver::FileExists(driver::ScratchFolder() + L"\\planted-ran"));
    EXPECT_TRUE(BoxReads(run->removal.result, UninstallerTexts().done, "information"));
    EXPECT_EQ(0, run->removal.copyExit);
    EXPECT_EQ(0, run->removal.installedExit);
    ASSERT_EQ(1u, run->removal.copiesDuringResult.size());
    EXPECT_EQ(std::vector<std::wstring>{L"Uninst.exe"}, run->removal.copiesDuringResult[0].files);
    EXPECT_TRUE(NothingInstalled());
}

} // namespace
} // namespace e2e
