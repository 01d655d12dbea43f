// The installation fails where the machine does not let it finish: the
// failure page, Close, and only what was in place before stays.
#include <shlobj.h>

#include "e2e/Machine.h"
#include "e2e/Scenario.h"

namespace e2e
{
namespace
{

std::string FileBytes(const std::wstring& path)
{
    std::string bytes;
    driver::ReadWholeFile(path, bytes);
    return bytes;
}

// Walks a fresh setup to the failure page and closes it.
void InstallAndExpectTheFailurePage()
{
    SetupRun setup;
    ASSERT_TRUE(StartSetup(setup));
    ASSERT_TRUE(WaitForWizard(setup));
    ASSERT_TRUE(InstallUntil(setup, Failed));
    EXPECT_TRUE(ShowsPage(setup, Failed));
    ASSERT_TRUE(Close(setup));
    EXPECT_EQ(4, WaitForExit(setup)) << "the installation failed";
}

class FailedInstall : public ::testing::Test
{
  protected:
    // Each case starts from a machine without the maker's folder.
    void SetUp() override
    {
        driver::RemoveTree(MakerFolder());
        ASSERT_FALSE(driver::FileExists(MakerFolder()));
    }
    void TearDown() override
    {
        driver::RemoveTree(MakerFolder());
    }
};

TEST_F(FailedInstall, PlainFileNamedTolvaInProgramFiles)
{
    // It passes the existence test, so the product folder would have to go inside a file.
    const std::string content = "a file, not a folder";
    ASSERT_TRUE(driver::WriteWholeFile(MakerFolder(), content));

    InstallAndExpectTheFailurePage();

    DWORD attributes = GetFileAttributesW(MakerFolder().c_str());
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
    EXPECT_FALSE(attributes & FILE_ATTRIBUTE_DIRECTORY) << "TOLVA became a folder";
    EXPECT_EQ(content, FileBytes(MakerFolder()));
    EXPECT_FALSE(driver::FileExists(InstallFolder()));
    EXPECT_TRUE(NothingRegistered());
}

TEST_F(FailedInstall, ProductExecutableHeldOpenByAnotherProgram)
{
    // The copy of the first item fails: nothing after it is copied or registered.
    ASSERT_TRUE(CreateDirectoryW(MakerFolder().c_str(), NULL));
    ASSERT_TRUE(CreateDirectoryW(InstallFolder().c_str(), NULL));
    const std::wstring product = InstallFolder() + L"\\Corvane.exe";
    const std::string content = "an older Corvane.exe, in use";
    ASSERT_TRUE(driver::WriteWholeFile(product, content));
    HANDLE held = CreateFileW(product.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);

    InstallAndExpectTheFailurePage();
    CloseHandle(held);

    EXPECT_EQ(content, FileBytes(product));
    EXPECT_EQ(std::vector<std::wstring>{L"Corvane.exe"}, driver::ListFolder(InstallFolder()));
    EXPECT_TRUE(NothingRegistered());
}

} // namespace
} // namespace e2e
