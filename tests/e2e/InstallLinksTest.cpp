// A person installs Corvane where links of their own wait: the Start-menu shortcut's
// name a second name of a file of theirs elsewhere, or the settings key a registry link
// to a key of theirs. The setup writes nothing through them.
#include <shlobj.h>

#include "e2e/Machine.h"
#include "e2e/Scenario.h"
#include "harness/Links.h"

namespace e2e
{
namespace
{

const wchar_t Elsewhere[] = L"C:\\elsewhere";
const wchar_t OtherKey[] = L"Software\\Elsewhere";

// The shortcut is refused, so the installation fails as a failed shortcut does; the
// user's file keeps its bytes.
TEST(InstallLinks, AShortcutNameThatIsASecondNameOfTheUsersFileGetsNothing)
{
    ASSERT_TRUE(MakeUserShellFolders());
    CreateDirectoryW(Elsewhere, NULL);
    const std::wstring victim = std::wstring(Elsewhere) + L"\\victim.lnk";
    ASSERT_TRUE(driver::WriteWholeFile(victim, "the user's file"));
    ASSERT_TRUE(CreateHardLinkW(ShortcutPath(CSIDL_PROGRAMS).c_str(), victim.c_str(), NULL));

    ASSERT_TRUE(InstallThrough(Failed));

    std::string bytes;
    ASSERT_TRUE(driver::ReadWholeFile(victim, bytes));
    EXPECT_EQ("the user's file", bytes);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath()));
    DeleteFileW(ShortcutPath(CSIDL_PROGRAMS).c_str());
}

// The marker cannot be written, which never matters to the installation: it completes,
// and the key the link leads to gets nothing.
TEST(InstallLinks, ARegistryLinkAtTheSettingsKeyIsNotFollowed)
{
    RegDeleteKeyW(HKEY_CURRENT_USER, SettingsKeyPath()); // an earlier installation's
    ASSERT_TRUE(links::CreateUserRegistryLink(SettingsKeyPath(), OtherKey));

    ASSERT_TRUE(InstallThrough(Complete));

    RegistryValues values;
    ASSERT_TRUE(ReadKey(HKEY_CURRENT_USER, OtherKey, values));
    EXPECT_TRUE(values.empty());
    EXPECT_TRUE(links::IsUserRegistryLink(SettingsKeyPath()));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath()));
}

} // namespace
} // namespace e2e
