// The resources of the real Uninst.exe, read back as data: the setup's icon, the
// manifest's administrator request and visual styles (its version block: VersionBlockTest.cpp).
#include "harness/ResourceReader.h"

#include "common/Owned.h"
#include "harness/Driver.h"

#include <gtest/gtest.h>

#include <string>
#include "corvane_identity.h"

namespace
{

using resources::English;
using resources::Japanese;

class UninstallerResources : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // LOAD_LIBRARY_AS_DATAFILE maps the program without running any of its code, so its
        // resources can be read although its manifest asks for administrator rights.
        uninstaller.Reset(
            LoadLibraryExW(driver::PathFromEnvironment(L"CORVANE_UNINSTALLER_EXE").c_str(), NULL,
                           LOAD_LIBRARY_AS_DATAFILE));
        setup.Reset(LoadLibraryExW(driver::PathFromEnvironment(L"CORVANE_SETUP_EXE").c_str(), NULL,
                                   LOAD_LIBRARY_AS_DATAFILE));
        ASSERT_NE(nullptr, uninstaller.Get());
        ASSERT_NE(nullptr, setup.Get());
    }
    OwnedModule uninstaller, setup;
};

TEST_F(UninstallerResources, CarriesTheSetupsIconImageForImage)
{
    std::vector<uint8_t> group =
        resources::Load(uninstaller.Get(), RT_GROUP_ICON, MAKEINTRESOURCEW(102), Japanese);
    // The count is read from bytes 4 and 5, so the 6-byte group header must be there first.
    ASSERT_GE(group.size(), 6u);
    EXPECT_EQ(resources::Load(setup.Get(), RT_GROUP_ICON, MAKEINTRESOURCEW(102), Japanese), group);
    WORD count = *reinterpret_cast<const WORD*>(&group[4]);
    // Each entry takes 14 bytes after the header, so nine images would make 6 + 126 = 132. The
    // loop indexes by this count and relies on the check to stay inside the vector.
    ASSERT_EQ(group.size(), 6u + 14u * count);
    for (WORD i = 0; i < count; ++i)
    {
        // The last two bytes of an entry hold the id of its RT_ICON resource: for i = 1 they are
        // bytes 32 and 33.
        WORD id = *reinterpret_cast<const WORD*>(&group[6 + 14 * i + 12]);
        std::vector<uint8_t> image =
            resources::Load(uninstaller.Get(), RT_ICON, MAKEINTRESOURCEW(id), Japanese);
        // Two empty results would compare equal below, so an empty image has to fail by itself.
        EXPECT_FALSE(image.empty()) << "icon " << id;
        EXPECT_EQ(resources::Load(setup.Get(), RT_ICON, MAKEINTRESOURCEW(id), Japanese), image)
            << "icon " << id;
    }
}

TEST_F(UninstallerResources, ManifestAsksForAdministratorAndCommonControls6)
{
    // Type 24 is RT_MANIFEST, and id 1 is the one the system reads when it starts a program.
    std::vector<uint8_t> bytes =
        resources::Load(uninstaller.Get(), MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1), English);
    std::string manifest(bytes.begin(), bytes.end());
    EXPECT_NE(std::string::npos,
              manifest.find("<requestedExecutionLevel level=\"requireAdministrator\" "
                            "uiAccess=\"false\"/>"));
    EXPECT_NE(std::string::npos,
              manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""));
}

TEST_F(UninstallerResources, StringTableHoldsBothLanguages)
{
    // Entries 201 to 206 sit in block 13.
    EXPECT_EQ((std::vector<WORD>{English, Japanese}),
              resources::Languages(uninstaller.Get(), RT_STRING, MAKEINTRESOURCEW(13)));
}

} // namespace
