// A person starts the setup while Corvane itself runs.
#include "common/Constants.h"
#include "common/Owned.h"
#include "e2e/Boxes.h"
#include "e2e/Inputs.h"
#include "e2e/Machine.h"
#include "e2e/Scenario.h"

namespace e2e
{
namespace
{

// The sample product, started by this test and ended by its process handle.
struct RunningProduct
{
    driver::Process process;
    ~RunningProduct()
    {
        End();
    }
    void End()
    {
        if (!process.process.IsHeld())
            return;
        TerminateProcess(process.process.Get(), 0);
        WaitForSingleObject(process.process.Get(), ExitCeiling);
        driver::Close(process);
    }
};

TEST(RunningProduct, SetupRefusesUntilTheProductHasEnded)
{
    RunningProduct product;
    product.process = driver::Start(ProductProgramPath());
    ASSERT_NE(nullptr, product.process.process.Get()) << driver::Narrow(ProductProgramPath());
    ASSERT_NE(nullptr, driver::WaitForProcessWindow(product.process.id, NULL, StartCeiling))
        << "the product showed no window";
    ASSERT_TRUE(driver::WaitUntil(ProductMutexExists, NULL, StartCeiling))
        << "the running product holds no Corvane_Mutex";

    {
        SetupRun setup;
        ASSERT_TRUE(StartSetup(setup));
        EXPECT_TRUE(AnswerRefusal(
            setup, IDS_PRODUCT_RUNNING,
            [] { EXPECT_TRUE(NothingInstalled()) << "nothing is written before the refusal"; }))
            << "while the product runs";
        EXPECT_EQ(3, WaitForExit(setup));
        EXPECT_TRUE(NothingInstalled());
    }

    product.End();
    ASSERT_FALSE(ProductMutexExists(NULL));
    SetupRun setup;
    ASSERT_TRUE(StartSetup(setup));
    ASSERT_TRUE(WaitForWizard(setup)) << "the setup runs once the product has ended";
    ASSERT_TRUE(Cancel(setup));
    EXPECT_EQ(1, WaitForExit(setup));
}

TEST(RunningProduct, AMutexThatCannotBeOpenedCountsAsRunning)
{
    // As when the product runs under another account: the mutex exists, and its
    // DACL grants this user nothing.
    OwnedHandle mutex(CreateUnopenableProductMutex());
    ASSERT_TRUE(mutex.IsHeld()) << "such a mutex cannot be shown under this Wine";

    {
        SetupRun setup;
        ASSERT_TRUE(StartSetup(setup));
        EXPECT_TRUE(AnswerRefusal(setup, IDS_PRODUCT_RUNNING)) << "beside the product";
        EXPECT_EQ(3, WaitForExit(setup));
        EXPECT_TRUE(NothingInstalled());
    }
}

TEST(RunningProduct, AnotherKindOfObjectUnderTheMutexNameCountsAsRunning)
{
    // Any program of the user may hold the name with an object of another kind: the
    // product's own mutex could then not be made, so it is not known not to run.
    for (size_t i = 0; i < MutexNameHolderCount; ++i)
    {
        SCOPED_TRACE(MutexNameHolders[i].kind);
        OwnedHandle held(HoldMutexName(MutexNameHolders[i]));
        ASSERT_TRUE(held.IsHeld()) << "the name could not be held so";
        {
            SetupRun setup;
            ASSERT_TRUE(StartSetup(setup));
            EXPECT_TRUE(AnswerRefusal(setup, IDS_PRODUCT_RUNNING));
            EXPECT_EQ(3, WaitForExit(setup));
            EXPECT_TRUE(NothingInstalled());
        }
    }
}

} // namespace
} // namespace e2e
