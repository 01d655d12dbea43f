// Another program of the user has taken, in the Windows folder's Temp, every name a
// 16-bit counter could give the setup's work folder and the uninstaller's copy folder
// ("cvn0001.tmp" to "cvnFFFF.tmp", "cvu" likewise), as any user may add entries there.
#include "e2e/Machine.h"
#include "e2e/Outcome.h"
#include "e2e/Scenario.h"
#include "e2e/Uninstall.h"

namespace e2e
{
namespace
{

std::string UnixScratch(const std::string& name)
{
    return driver::Narrow(driver::Environment(L"CORVANE_TEST_WORK")) + "/" + name;
}

bool MarkerExists(void* marker)
{
    return driver::FileExists(*static_cast<std::wstring*>(marker));
}

// The names the system composes for the numbers 1 to 0xFFFF, each made an empty file.
// A Unix program of the user's makes them: Wine looks through the whole folder for
// another letter case of every new name, which would take a Windows program minutes.
class TakenNames : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        std::string list;
        for (const wchar_t* prefix : {L"cvn", L"cvu"})
        {
            for (UINT unique = 1; unique <= 0xFFFF; ++unique)
            {
                wchar_t name[MAX_PATH];
                if (GetTempFileNameW(ProgramTempPath().c_str(), prefix, unique, name) == 0)
                    return;
                taken->push_back(name);
                list += driver::Narrow(wcsrchr(name, L'\\') + 1) + "\n";
            }
        }
        std::string place = UnixPathOf(driver::ProgramTempFolder());
        std::wstring marker = driver::WindowsPathFromUnix(UnixScratch("names-taken"));
        if (place.empty() ||
            !driver::WriteWholeFile(driver::WindowsPathFromUnix(UnixScratch("names")), list) ||
            !StartUnixProgram(L"Z:\\bin\\sh -c \"cd '" + driver::Widen(place.c_str()) +
                              L"' && /usr/bin/xargs /usr/bin/touch < '" +
                              driver::Widen(UnixScratch("names").c_str()) +
                              L"' && /usr/bin/touch '" +
                              driver::Widen(UnixScratch("names-taken").c_str()) + L"'\"") ||
            !driver::WaitUntil(MarkerExists, &marker, 60000))
            taken->clear();
    }
    static void TearDownTestSuite()
    {
        ReleaseNames();
    }
    static void ReleaseNames()
    {
        for (const std::wstring& name : *taken)
            DeleteFileW(name.c_str());
        taken->clear();
    }
    void SetUp() override
    {
        ASSERT_EQ(2u * 0xFFFF, taken->size()) << "the names could not be taken";
        // Every one of them is there, and nothing else of the two prefixes.
        size_t found = 0;
        for (const std::wstring& name : driver::ListFolder(driver::ProgramTempFolder()))
            if (_wcsnicmp(name.c_str(), L"cvn", 3) == 0 || _wcsnicmp(name.c_str(), L"cvu", 3) == 0)
                ++found;
        ASSERT_EQ(taken->size(), found);
        ASSERT_TRUE(driver::FileExists(taken->front()));
        ASSERT_TRUE(driver::FileExists(taken->back()));
    }
    static std::vector<std::wstring>* taken;
};

std::vector<std::wstring>* TakenNames::taken = new std::vector<std::wstring>;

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
    {
        SetupRun setup;
        ASSERT_TRUE(StartSetup(setup));
        ASSERT_TRUE(WaitForWizard(setup)) << "the setup found no work folder";
        EXPECT_EQ(1u, RandomFolders(L"cvn").size()) << "one work folder of a random name";
        ASSERT_TRUE(InstallUntil(setup, Complete));
        ASSERT_TRUE(Close(setup));
        EXPECT_EQ(0, WaitForExit(setup));
    }
    EXPECT_TRUE(RandomFolders(L"cvn").empty()) << "the work folder was left";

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
    ReleaseNames();
    EXPECT_TRUE(NothingInstalled());
}

} // namespace
} // namespace e2e
