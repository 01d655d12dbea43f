// A display name longer than 31 characters (from this program's own string table) is cut.
#include "startup/SetupState.h"

#include <gtest/gtest.h>
#include "corvane_identity.h"

namespace
{

TEST(LongName, DisplayNameIsCutToThirtyOneCharacters)
{
    EXPECT_STREQ(L"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", LoadProductName());
}

TEST(LongName, TitleHoldsTheCutNameBlankAndTag)
{
    ComposeSetupTitle();
    EXPECT_STREQ(L"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234 " CORVANE_VERSION_TAG_W, SetupTitle);
    EXPECT_EQ(41u, wcslen(SetupTitle));
}

TEST(LongName, WelcomeTitleCarriesTheCutName)
{
    ComposeSetupTitle();
    wchar_t output[FORMAT_BUFFER_CHARS];
    EXPECT_STREQ(
        L"Welcome to the ABCDEFGHIJKLMNOPQRSTUVWXYZ01234 " CORVANE_VERSION_TAG_W L" Setup Wizard",
        FormatWithTitle(107, output));
}

} // namespace
