// tests/startup/LateBoundTest.cpp: every function of the late-bound table is found on a
// current system, so a name or module spelt wrong there cannot pass unseen (each caller
// would quietly take its older way).
#include "common/LateBound.h"

#include <gtest/gtest.h>

TEST(LateBound, EveryFunctionOfTheTableIsFoundOnACurrentSystem)
{
    // Wine poses as a Windows that has every one of them.
    for (int function = 0; function < BoundFunctionCount; ++function)
        EXPECT_NE(nullptr, LateBoundProcedure(static_cast<LateBoundFunction>(function)))
            << "table row " << function;
}

TEST(LateBound, ATypedAccessorGivesTheRowsFunction)
{
    RtlGetVersionProc getVersion = LateRtlGetVersion();
    ASSERT_NE(nullptr, getVersion);
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof version;
    EXPECT_EQ(0, getVersion(&version));
    EXPECT_GE(version.dwMajorVersion, 5u);
}
