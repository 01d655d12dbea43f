// One installation or removal at a time: a removal while a setup runs, and a setup while
// a removal is under way, are refused with a box that says so and exit code 5.
#include "common/Constants.h"
#include "e2e/Boxes.h"
#include "e2e/Outcome.h"
#include "e2e/Scenario.h"
#include "e2e/Uninstall.h"

namespace e2e
{
namespace
{

TEST(UninstallOneAtATime, ARemovalWhileASetupRunsIsRefused)
{
    ASSERT_TRUE(InstallProduct());
    MachineState installed = TakeSnapshot();

    SetupRun setup;
    ASSERT_TRUE(StartSetup(setup));
    ASSERT_TRUE(WaitForWizard(setup));
    EXPECT_TRUE(FirstBoxAnswered(UninstallerTexts().busy, "error", IDOK, 5));
    ASSERT_TRUE(Cancel(setup));
    EXPECT_EQ(1, WaitForExit(setup));
    EXPECT_TRUE(InstalledFilesMatchInputs(ExpectedLanguage()));
    EXPECT_EQ("", Differences(installed, TakeSnapshot()));
}

TEST(UninstallOneAtATime, ASetupWhileARemovalRunsIsRefused)
{
    ASSERT_TRUE(InstallProduct());
    UninstallRun uninstall;
    ASSERT_TRUE(uninstall.Start(RegisteredUninstallCommand()));
    UninstallerBox confirm;
    ASSERT_TRUE(uninstall.WaitForBox(confirm));
    ASSERT_TRUE(BoxReads(confirm, UninstallerTexts().confirm, "question"));
    {
        // The removal holds the run from its question on.
        SetupRun setup;
        ASSERT_TRUE(StartSetup(setup));
        EXPECT_TRUE(AnswerRefusal(setup, IDS_SETUP_BUSY,
                                  [] {
                                      EXPECT_TRUE(WorkFolders().empty())
                                          << "the refused setup unpacked its payload";
                                  }));
        EXPECT_EQ(5, WaitForExit(setup));
    }
    ASSERT_TRUE(uninstall.Answer(confirm, IDYES));
    UninstallerBox done;
    ASSERT_TRUE(uninstall.WaitForBox(done));
    EXPECT_TRUE(BoxReads(done, UninstallerTexts().done, "information"));
    ASSERT_TRUE(uninstall.Answer(done, IDOK));
    EXPECT_EQ(0, uninstall.ExitCode());
    EXPECT_FALSE(driver::FileExists(InstallFolder()));
}

} // namespace
} // namespace e2e
