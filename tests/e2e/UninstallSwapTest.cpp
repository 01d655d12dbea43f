// A person removes Corvane while another program of theirs watches the place where the
// uninstaller makes its copy and tries to rename, delete and replace the copy's folder
// the moment it appears: every attempt fails, and only the real copy runs.
#include "e2e/Scenario.h"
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
};

// Once the copy shows its closing box its work is done: the watcher stops there, as
// the folder is the copy's to leave once it has ended.
void StopSwapper(void* argument)
{
    SwapRun* run = static_cast<SwapRun*>(argument);
    driver::WriteWholeFile(run->stop, "stop");
    run->swapperExit = driver::WaitForExit(run->swapper, ExitCeiling);
}

class UninstallSwap : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        run = new SwapRun;
        run->walk = InstallProduct();
        if (!run->walk)
            return;
        std::wstring place = ProgramTempPath();
        std::wstring report = driver::ScratchFolder() + L"\\swapper-report.txt";
        run->stop = driver::ScratchFolder() + L"\\swapper-stop";
        // Watching before Yes is pressed, so it sees the folder as soon as it is made.
        run->swapper = driver::Start(driver::WindowsPathFromUnix(driver::Narrow(
                                         driver::Environment(L"CORVANE_SWAPPER_EXE"))),
                                     L"--watch \"" + place.substr(0, place.size() - 1) + L"\" \"" +
                                         report + L"\" \"" + run->stop + L"\" 60000");
        if (run->swapper.process == NULL)
        {
            run->walk = ::testing::AssertionFailure() << "the swapper does not start";
            return;
        }
        Sleep(500); // it has taken its first look
        run->removal.whileResultShows = StopSwapper;
        run->removal.whileResultArgument = run;
        RemoveWithYes(run->removal, RegisteredUninstallCommand());
        if (run->swapperExit == -1)
            StopSwapper(run);
        driver::Close(run->swapper);
        driver::ReadWholeFile(report, run->report);
    }
    static void TearDownTestSuite()
    {
        delete run;
        run = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(run->walk);
        ASSERT_TRUE(run->removal.walk);
    }
    static SwapRun* run;
};

SwapRun* UninstallSwap::run = nullptr;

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
