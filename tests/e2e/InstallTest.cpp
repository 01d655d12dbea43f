// A person installs Corvane: Next, Agree, Next, Next, Close. One run of the
// setup per machine; each test checks one part of what it left behind.
#include <shlobj.h>

#include <algorithm>

#include "e2e/Inputs.h"
#include "e2e/Machine.h"
#include "e2e/Outcome.h"
#include "e2e/Scenario.h"
#include "e2e/SuiteRun.h"
#include "corvane_identity.h"

namespace e2e
{
namespace
{

// Walks the setup once from start to exit and checks the result in many small tests.
// InstallRun::Take records what can only be seen at a given moment: the shell folders before the
// start, the work folder while the wizard is open, the exit code and whatever remains afterwards.
// The tests read that record through `run` and look up lasting results, such as files, shortcuts
// and registry keys, on the machine itself. The shell entry arrays follow the order of
// ShortcutFolders: index 0 is the programs folder, index 1 the desktop.
const int ShortcutFolders[2] = {CSIDL_PROGRAMS, CSIDL_DESKTOP};

struct InstallRun
{
    ::testing::AssertionResult walk = ::testing::AssertionSuccess();
    long exitCode = -1;
    std::vector<std::wstring> workFoldersDuringWizard;
    std::vector<std::wstring> workFilesDuringWizard;
    std::vector<std::wstring> tempEntriesAfterExit;
    // The Start-menu programs and desktop folders' entries, before and after.
    std::vector<std::wstring> shellEntriesBefore[2];
    std::vector<std::wstring> shellEntriesAfter[2];

    // Each step of the walk runs only if the one before it succeeded, so walk keeps the first
    // failure. The exit code and the closing lists are taken either way.
    void Take()
    {
        for (int i = 0; i < 2; ++i)
            shellEntriesBefore[i] = driver::ListFolder(ShellFolder(ShortcutFolders[i]));
        SetupRun setup;
        walk = StartSetup(setup);
        if (walk)
            walk = WaitForWizard(setup);
        if (walk)
        {
            // Must be read while the wizard is open, since the folder is expected to be gone after
            // the exit. Its files are listed only when there is exactly one folder; otherwise the
            // list stays empty, and the test that needs it stops at the folder count.
            workFoldersDuringWizard = WorkFolders();
            if (workFoldersDuringWizard.size() == 1)
                workFilesDuringWizard = driver::ListFolder(workFoldersDuringWizard[0]);
            walk = InstallUntil(setup, Complete);
        }
        if (walk)
            walk = Close(setup);
        exitCode = WaitForExit(setup);
        tempEntriesAfterExit = TempEntriesOfSetup();
        for (int i = 0; i < 2; ++i)
            shellEntriesAfter[i] = driver::ListFolder(ShellFolder(ShortcutFolders[i]));
    }
};

using Install = SuiteRun<InstallRun>;

TEST_F(Install, SetupEndsWithExitCodeZero)
{
    EXPECT_EQ(0, run->exitCode);
}

TEST_F(Install, InstalledFilesAreThePayloadInputsOfTheLanguage)
{
    EXPECT_TRUE(InstalledFilesMatchInputs(ExpectedLanguage()));
}

TEST_F(Install, InstallFolderIsUnderTheProgramFilesOfA32BitProgram)
{
    if (RunsOn64BitWindows())
    {
        // A 32-bit setup on 64-bit Windows installs into "Program Files (x86)".
        std::wstring programFiles = ShellFolder(CSIDL_PROGRAM_FILES);
        // Guards the substr below: " (x86)" is six characters, and for a shorter path size() - 6
        // would wrap round and substr would throw.
        ASSERT_GE(programFiles.size(), 6u);
        EXPECT_EQ(std::wstring(L" (x86)"), programFiles.substr(programFiles.size() - 6));
        std::wstring native = NativeProgramFilesFolder();
        ASSERT_FALSE(native.empty());
        EXPECT_FALSE(driver::FileExists(native + L"\\TOLVA"));
    }
    EXPECT_TRUE(driver::FileExists(InstallFolder() + L"\\Corvane.exe"));
}

TEST_F(Install, BothShortcutsPointAtTheInstalledProduct)
{
    EXPECT_TRUE(ShortcutPointsAtProduct(CSIDL_PROGRAMS));
    EXPECT_TRUE(ShortcutPointsAtProduct(CSIDL_DESKTOP));
}

TEST_F(Install, EachShortcutIsTheOnlyNewEntryOfItsFolder)
{
    // Directly in the folder, named after the setup title, and nothing else.
    for (int i = 0; i < 2; ++i)
    {
        std::vector<std::wstring> expected = run->shellEntriesBefore[i];
        // If a shortcut of that name were there before the run, it would stand twice in the
        // expected list and the comparison would fail.
        expected.push_back(std::wstring(expected::SetupTitle()) + L".lnk");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, run->shellEntriesAfter[i])
            << driver::Narrow(ShellFolder(ShortcutFolders[i]));
    }
}

TEST_F(Install, SettingsMarkerIsWritten)
{
    EXPECT_TRUE(SettingsMarkerIsSet());
}

TEST_F(Install, UninstallEntryHoldsExactlyItsElevenValues)
{
    EXPECT_TRUE(UninstallEntryMatches(ExpectedLanguage(), true));
}

TEST_F(Install, UninstallStringNamesUninstallerKeyTitleAndFolder)
{
    RegistryValues values;
    ASSERT_TRUE(ReadKey(HKEY_LOCAL_MACHINE, UninstallKeyPath(), values));
    // Checked before the lookup, because operator[] would add an empty value for a missing name.
    ASSERT_EQ(1u, values.count(L"UninstallString"));
    const RegistryValue& value = values[L"UninstallString"];
    ASSERT_EQ(static_cast<DWORD>(REG_SZ), value.type);
    std::wstring commandLine(reinterpret_cast<const wchar_t*>(value.data.data()));

    std::vector<std::wstring> fields;
    ASSERT_TRUE(SplitQuotedFields(commandLine, fields))
        << "not four quoted fields: " << driver::Narrow(commandLine);
    ASSERT_EQ(4u, fields.size()) << driver::Narrow(commandLine);
    EXPECT_EQ(InstallFolder() + L"\\Uninst.exe", fields[0]);
    EXPECT_TRUE(driver::FileExists(fields[0])) << "the uninstaller is not where the entry says";
    EXPECT_EQ(std::wstring(L"TOLVA_Corvane" CORVANE_VERSION_TAG_W), fields[1]);
    EXPECT_EQ(std::wstring(expected::SetupTitle()), fields[2]);
    EXPECT_EQ(std::wstring(L"Corvane" CORVANE_VERSION_TAG_W), fields[3]);
}

TEST_F(Install, RecordsAreInThe32BitRegistryViewOn64BitWindows)
{
    if (!RunsOn64BitWindows())
        GTEST_SKIP() << "32-bit Windows has one registry view";
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath()));
    // The flag asks for the 64-bit view; the check above uses the test program's default view.
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath(), KEY_WOW64_64KEY))
        << "the uninstall entry landed in the 64-bit view";
}

TEST_F(Install, WorkFolderHeldThePayloadDuringTheWizardAndIsGoneAfterwards)
{
    ASSERT_EQ(1u, run->workFoldersDuringWizard.size())
        << "expected one cvn*.tmp work folder in %TEMP% while the wizard was open";
    std::vector<std::wstring> expected;
    for (const InstalledFile& file : InstalledFiles)
        expected.push_back(file.name);
    // The order is by character code, digits before letters: 0411.lng, Corvane.chm, Corvane.exe,
    // Default.lng and so on. The folder listing has to come in the same order to compare equal.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, run->workFilesDuringWizard);

    std::string left;
    for (const std::wstring& entry : run->tempEntriesAfterExit)
        left += " " + driver::Narrow(entry);
    EXPECT_TRUE(run->tempEntriesAfterExit.empty()) << "left in %TEMP%:" << left;
}

} // namespace
} // namespace e2e
