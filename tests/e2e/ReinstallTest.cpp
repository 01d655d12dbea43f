// A person installs Corvane, things change, and they install it again over the
// first installation. Runs as an ordinary user, so read-only files hold.
#include <shlobj.h>

#include "common/Owned.h"
#include "e2e/Inputs.h"
#include "e2e/Machine.h"
#include "e2e/Outcome.h"
#include "e2e/Scenario.h"

namespace e2e
{
namespace
{

void InstallToCompletion()
{
    ASSERT_TRUE(InstallThrough(Complete));
}

bool Overwrite(const std::wstring& path, const std::string& bytes)
{
    OwnedCFile file(_wfopen(path.c_str(), L"wb"));
    if (!file.IsHeld())
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), file.Get()) == bytes.size();
    // Closed here, as a failed close may mean the last bytes never reached the disk.
    return fclose(file.Release()) == 0 && ok;
}

TEST(Reinstall, OverAnEarlierInstallationRestoresItAndKeepsForeignValues)
{
    ASSERT_TRUE(MakeUserShellFolders());
    ASSERT_NO_FATAL_FAILURE(InstallToCompletion());
    ASSERT_TRUE(InstalledFilesMatchInputs(ExpectedLanguage()));

    // A damaged, read-only readme; a deleted desktop shortcut; a changed display
    // name; and values the setup does not own.
    const std::wstring readme = InstallFolder() + L"\\Readme.rtf";
    ASSERT_TRUE(Overwrite(readme, "stale"));
    ASSERT_TRUE(SetFileAttributesW(readme.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_FALSE(Overwrite(readme, "x")) << "read-only does not hold for this user";
    ASSERT_TRUE(DeleteFileW(ShortcutPath(CSIDL_DESKTOP).c_str()));
    ASSERT_TRUE(WriteString(HKEY_LOCAL_MACHINE, UninstallKeyPath(), L"DisplayName", L"stale"));
    ASSERT_TRUE(WriteString(HKEY_LOCAL_MACHINE, UninstallKeyPath(), L"Comments", L"kept"));
    ASSERT_TRUE(WriteString(HKEY_CURRENT_USER, SettingsKeyPath(), L"Language", L"kept"));

    ASSERT_NO_FATAL_FAILURE(InstallToCompletion());

    EXPECT_TRUE(InstalledFilesMatchInputs(ExpectedLanguage()));
    EXPECT_TRUE(ShortcutPointsAtProduct(CSIDL_PROGRAMS));
    EXPECT_TRUE(ShortcutPointsAtProduct(CSIDL_DESKTOP));
    EXPECT_TRUE(SettingsMarkerIsSet());
    EXPECT_TRUE(UninstallEntryMatches(ExpectedLanguage(), false));

    RegistryValues values;
    ASSERT_TRUE(ReadKey(HKEY_LOCAL_MACHINE, UninstallKeyPath(), values));
    EXPECT_EQ(12u, values.size()) << "the eleven values and Comments";
    EXPECT_EQ(1u, values.count(L"Comments")) << "a value the setup does not own was deleted";
    ASSERT_TRUE(ReadKey(HKEY_CURRENT_USER, SettingsKeyPath(), values));
    EXPECT_EQ(1u, values.count(L"Language")) << "a value the setup does not own was deleted";
    EXPECT_TRUE(WorkFolders().empty());
}

} // namespace
} // namespace e2e
