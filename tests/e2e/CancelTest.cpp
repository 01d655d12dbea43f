// A person changes their mind: Cancel before the installation leaves nothing.
#include "e2e/Machine.h"
#include "e2e/Scenario.h"

namespace e2e
{
namespace
{

TEST(Cancel, OnEachPageBeforeInstallingLeavesNothingBehind)
{
    for (int page : {Welcome, License, Confirm})
    {
        SCOPED_TRACE(PageName(page));
        SetupRun setup;
        ASSERT_TRUE(StartSetup(setup));
        ASSERT_TRUE(WaitForWizard(setup));
        ASSERT_TRUE(GoToPage(setup, page));
        ASSERT_EQ(1u, WorkFolders().size()) << "the payload lies in one work folder meanwhile";

        ASSERT_TRUE(Cancel(setup));
        EXPECT_EQ(1, WaitForExit(setup)) << "cancelled";
        EXPECT_TRUE(NothingInstalled());
    }
}

} // namespace
} // namespace e2e
