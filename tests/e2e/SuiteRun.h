// tests/e2e/SuiteRun.h: one run of a scenario per test suite; each test of the suite
// then inspects one part of what the run saw.
#pragma once

#include <gtest/gtest.h>

namespace e2e
{

// `Scenario` holds what the run saw, with `walk` saying whether it got as far as the
// tests need, and plays the scenario in `void Take()`. No test of the suite goes on
// when the walk did not finish.
template <typename Scenario> class SuiteRun : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        run = new Scenario;
        run->Take();
    }
    static void TearDownTestSuite()
    {
        delete run;
        run = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(run->walk) << "the scenario did not get as far as its tests need";
    }
    static Scenario* run;
};

template <typename Scenario> Scenario* SuiteRun<Scenario>::run = nullptr;

} // namespace e2e
