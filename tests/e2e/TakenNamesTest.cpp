// Another program of the user has taken, in the Windows folder's Temp, every name a
// 16-bit counter could give the setup's work folder ("cvn1.tmp" to "cvnffff.tmp" as
// the system composes them) and, later, the uninstaller's copy folder ("cvu" likewise),
// as any user may add entries there.
#include "e2e/Machine.h"
#include "e2e/Outcome.h"
#include "e2e/Scenario.h"
#include "e2e/Uninstall.h"

#include <set>

namespace e2e
{
namespace
{

const UINT LastNumber = 0xFFFF; // the system composes names for 1 to 0xFFFF

std::string UnixScratch(const std::string& name)
{
    return driver::Narrow(driver::Environment(L"CORVANE_TEST_WORK")) + "/" + name;
}

bool MarkerExists(void* marker)
{
    return driver::FileExists(*static_cast<std::wstring*>(marker));
}

// The name the system gives `prefix` and `number` ("cvn1a2b.tmp").
std::wstring SystemName(const wchar_t* prefix, UINT number)
{
    wchar_t path[MAX_PATH];
    if (GetTempFileNameW(ProgramTempPath().c_str(), prefix, number, path) == 0)
        return L"";
    return wcsrchr(path, L'\\') + 1;
}

// The same names composed here, each checked against the system's for the numbers
// where its form changes and a spread between: asking the system for all of them
// would cost seconds under Wine.
bool ComposeNames(const wchar_t* prefix, std::vector<std::wstring>& names)
{
    names.clear();
    for (UINT number = 1; number <= LastNumber; ++number)
    {
        wchar_t name[16];
        wsprintfW(name, L"%s%x.tmp", prefix, number);
        names.push_back(name);
    }
    for (UINT number :
         {1u, 9u, 0xAu, 0xFu, 0x10u, 0xFFu, 0x100u, 0xFFFu, 0x1000u, 0xABCDu, 0xFFFFu})
        if (SystemName(prefix, number) != names[number - 1])
            return false;
    for (UINT number = 1; number <= LastNumber; number += 251)
        if (SystemName(prefix, number) != names[number - 1])
            return false;
    return true;
}

// A Unix program of the user's runs `command` in the Windows folder's Temp with the
// names of `prefix`, one a line, as its input; true once it has ended well. Wine looks
// through the whole folder for another letter case of every new name, which would take
// a Windows program minutes for these names; a Unix one takes moments.
bool RunOnNames(const wchar_t* prefix, const std::vector<std::wstring>& names,
                const std::string& command, const std::string& step)
{
    std::string list;
    for (const std::wstring& name : names)
        list += driver::Narrow(name) + "\n";
    const std::string listFile = UnixScratch(driver::Narrow(prefix) + "-names");
    const std::string markerFile = UnixScratch(driver::Narrow(prefix) + "-" + step);
    std::wstring marker = driver::WindowsPathFromUnix(markerFile);
    const std::string place = UnixPathOf(driver::ProgramTempFolder());
    return !place.empty() && driver::WriteWholeFile(driver::WindowsPathFromUnix(listFile), list) &&
           StartUnixProgram(L"Z:\\bin\\sh -c \"cd '" + driver::Widen(place.c_str()) + L"' && " +
                            driver::Widen(command.c_str()) + L" < '" +
                            driver::Widen(listFile.c_str()) + L"' && /usr/bin/touch '" +
                            driver::Widen(markerFile.c_str()) + L"'\"") &&
           driver::WaitUntil(MarkerExists, &marker, 60000);
}

// The entries of the Windows folder's Temp whose names begin with `prefix`.
std::set<std::wstring> EntriesOf(const wchar_t* prefix)
{
    std::set<std::wstring> found;
    for (const std::wstring& name : driver::ListFolder(driver::ProgramTempFolder()))
        if (_wcsnicmp(name.c_str(), prefix, 3) == 0)
            found.insert(name);
    return found;
}

class TakenNames : public ::testing::Test
{
  protected:
    // Every name of `prefix` made an empty file, and nothing else of that prefix there.
    static ::testing::AssertionResult Take(const wchar_t* prefix)
    {
        std::vector<std::wstring>& names = Names(prefix);
        if (!ComposeNames(prefix, names))
            return ::testing::AssertionFailure() << "the system composes other names";
        if (!RunOnNames(prefix, names, "/usr/bin/xargs /usr/bin/touch", "taken"))
            return ::testing::AssertionFailure() << "the names could not be taken";
        std::set<std::wstring> found = EntriesOf(prefix);
        if (found != std::set<std::wstring>(names.begin(), names.end()))
            return ::testing::AssertionFailure()
                   << found.size() << " entries of the prefix, not the " << names.size()
                   << " names";
        return ::testing::AssertionSuccess();
    }
    static ::testing::AssertionResult Release(const wchar_t* prefix)
    {
        std::vector<std::wstring>& names = Names(prefix);
        if (names.empty())
            return ::testing::AssertionSuccess();
        bool released = RunOnNames(prefix, names, "/usr/bin/xargs /bin/rm -f", "released");
        names.clear();
        if (!released)
            return ::testing::AssertionFailure() << "the names could not be given back";
        return ::testing::AssertionSuccess();
    }
    void TearDown() override
    {
        Release(L"cvn");
        Release(L"cvu");
    }
    static std::vector<std::wstring>& Names(const wchar_t* prefix)
    {
        static std::vector<std::wstring> work, copy;
        return _wcsicmp(prefix, L"cvn") == 0 ? work : copy;
    }
};

// The folders of random names with `prefix` in the Windows folder's Temp.
std::vector<std::wstring> RandomFolders(const wchar_t* prefix)
{
    std::vector<std::wstring> found;
    const std::wstring place = driver::ProgramTempFolder();
    for (const std::wstring& name : driver::ListFolder(place))
        if (driver::IsRandomFolderName(place + L"\\" + name, place, prefix))
            found.push_back(name);
    return found;
}

TEST_F(TakenNames, TheSetupInstallsAndTheUninstallerRemovesThroughItsCopy)
{
    ASSERT_TRUE(Take(L"cvn"));
    ASSERT_TRUE(InstallThrough(
        Complete,
        [] { EXPECT_EQ(1u, RandomFolders(L"cvn").size()) << "one work folder of a random name"; }))
        << "the setup found no work folder, or failed";
    EXPECT_TRUE(RandomFolders(L"cvn").empty()) << "the work folder was left";
    ASSERT_TRUE(Release(L"cvn"));

    ASSERT_TRUE(Take(L"cvu"));
    Removal removal;
    RemoveWithYes(removal, L"", false);
    ASSERT_TRUE(removal.walk);
    EXPECT_NE(removal.confirm.processId, removal.result.processId) << "removed in place";
    EXPECT_TRUE(BoxReads(removal.result, UninstallerTexts().done, "information"));
    EXPECT_EQ(0, removal.installedExit);
    EXPECT_EQ(0, removal.copyExit);
    int copies = 0;
    for (const CopyFolder& copy : removal.copiesDuringResult)
    {
        if (!driver::IsRandomFolderName(copy.path, driver::ProgramTempFolder(), L"cvu"))
            continue;
        ++copies;
        EXPECT_EQ(std::vector<std::wstring>{L"Uninst.exe"}, copy.files);
    }
    EXPECT_EQ(1, copies) << "one copy folder of a random name";
    // With the names given back, nothing else is left.
    ASSERT_TRUE(Release(L"cvu"));
    EXPECT_TRUE(NothingInstalled());
}

} // namespace
} // namespace e2e
