// The installation fails where the machine does not let it finish: the
// failure page, Close, and only what was in place before stays: what the run made
// before the failing step goes again, as no uninstall entry would ever find it.
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include "common/Owned.h"
#include "e2e/Machine.h"
#include "e2e/Scenario.h"
#include "harness/Links.h"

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
    ASSERT_TRUE(InstallThrough(Failed));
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
    OwnedHandle held(CreateFileW(product.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, NULL));
    ASSERT_TRUE(held.IsHeld());

    InstallAndExpectTheFailurePage();
    held.Reset(NULL);

    EXPECT_EQ(content, FileBytes(product));
    EXPECT_EQ(std::vector<std::wstring>{L"Corvane.exe"}, driver::ListFolder(InstallFolder()));
    EXPECT_TRUE(NothingRegistered());
}

// A step after the copy fails on a fresh machine: the installed files, the folders and the
// Start-menu shortcut this run made go again; the folder in the way stays.
TEST_F(FailedInstall, AFolderWhereTheDesktopShortcutGoesLeavesNothingOfTheRun)
{
    ASSERT_TRUE(MakeUserShellFolders());
    const std::wstring desktopLink = ShortcutPath(CSIDL_DESKTOP);
    DeleteFileW(desktopLink.c_str());
    ASSERT_TRUE(CreateDirectoryW(desktopLink.c_str(), NULL));

    InstallAndExpectTheFailurePage();

    EXPECT_FALSE(driver::FileExists(MakerFolder())) << "the run's files and folders stayed";
    EXPECT_FALSE(driver::FileExists(ShortcutPath(CSIDL_PROGRAMS)));
    EXPECT_TRUE(GetFileAttributesW(desktopLink.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(RemoveDirectoryW(desktopLink.c_str()));
    EXPECT_TRUE(NothingRegistered());
}

// The install folder a link to another program's folder (an administrator's or another
// program's doing): nothing is written through it, and the install fails.
TEST_F(FailedInstall, AnInstallFolderThatIsALinkToAnotherProgramsFolderGetsNothing)
{
    const std::wstring other = MakerFolder() + L"\\OtherTool";
    ASSERT_TRUE(CreateDirectoryW(MakerFolder().c_str(), NULL));
    ASSERT_TRUE(CreateDirectoryW(other.c_str(), NULL));
    const wchar_t* const names[] = {L"Default.lng", L"Readme.rtf", L"Uninst.exe"};
    for (const wchar_t* name : names)
        ASSERT_TRUE(driver::WriteWholeFile(other + L"\\" + name, "another program's"));
    ASSERT_TRUE(links::CreateUnixSymlink(other, InstallFolder()));

    InstallAndExpectTheFailurePage();

    EXPECT_EQ(std::vector<std::wstring>(names, names + 3), driver::ListFolder(other));
    for (const wchar_t* name : names)
        EXPECT_EQ("another program's", FileBytes(other + L"\\" + name));
    EXPECT_FALSE(driver::FileExists(ShortcutPath(CSIDL_PROGRAMS)));
    EXPECT_TRUE(NothingRegistered());
    EXPECT_TRUE(links::RemoveUnixSymlink(InstallFolder()));
}

// A maker folder that another of the maker's setups left writable by Users: what the
// setup put in it could be replaced by any user, and its Uninst.exe is what the next
// elevated removal starts. Refused; nothing is written.
TEST_F(FailedInstall, AMakerFolderWritableByUsersGetsNothing)
{
    ASSERT_TRUE(CreateDirectoryW(MakerFolder().c_str(), NULL));
    OwnedLocal writable;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1301bf;;;BU)", SDDL_REVISION_1,
        writable.Receive(), NULL));
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = NULL;
    PSID owner = NULL;
    GetSecurityDescriptorDacl(writable.Get(), &present, &dacl, &defaulted);
    GetSecurityDescriptorOwner(writable.Get(), &owner, &defaulted);
    DWORD set = SetNamedSecurityInfoW(const_cast<wchar_t*>(MakerFolder().c_str()), SE_FILE_OBJECT,
                                      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                          PROTECTED_DACL_SECURITY_INFORMATION,
                                      owner, NULL, dacl, NULL);
    writable.Reset(NULL);
    // Calibration: does this system keep the descriptor, and owners at all (Wine makes
    // every file's up from the Unix owner)?
    OwnedLocal kept;
    PSID keptOwner = NULL;
    PACL keptDacl = NULL;
    wchar_t windows[MAX_PATH];
    GetSystemWindowsDirectoryW(windows, MAX_PATH);
    PSID windowsOwner = NULL;
    OwnedLocal windowsDescriptor;
    bool meaningful =
        set == ERROR_SUCCESS &&
        GetNamedSecurityInfoW(windows, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &windowsOwner,
                              NULL, NULL, NULL, windowsDescriptor.Receive()) == ERROR_SUCCESS &&
        GetNamedSecurityInfoW(MakerFolder().c_str(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &keptOwner,
                              NULL, &keptDacl, NULL, kept.Receive()) == ERROR_SUCCESS &&
        keptDacl != NULL && keptDacl->AceCount == 3;
    if (meaningful)
    {
        OwnedLocal system, administrators, installer;
        ConvertStringSidToSidW(L"SY", system.Receive());
        ConvertStringSidToSidW(L"BA", administrators.Receive());
        ConvertStringSidToSidW(L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",
                               installer.Receive());
        meaningful =
            EqualSid(keptOwner, administrators.Get()) &&
            (EqualSid(windowsOwner, system.Get()) || EqualSid(windowsOwner, administrators.Get()) ||
             EqualSid(windowsOwner, installer.Get()));
    }
    kept.Reset(NULL);
    windowsDescriptor.Reset(NULL);
    if (!meaningful)
        GTEST_SKIP() << "not meaningful here: this system does not keep a folder's owner and "
                        "access list as set (the decision is tested on descriptors the tests "
                        "make: install_records_tests.FolderTrust, InstallFailure)";

    InstallAndExpectTheFailurePage();

    EXPECT_TRUE(driver::ListFolder(MakerFolder()).empty());
    EXPECT_TRUE(NothingRegistered());
}

} // namespace
} // namespace e2e
