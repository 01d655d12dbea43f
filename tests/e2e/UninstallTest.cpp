// A person removes Corvane after installing it with the real setup: from the system's
// list of programs, by answering No, while the product runs, with files and a shortcut
// of their own, with a payload file held open, and once more after everything is gone.
#include <shlobj.h>

#include <set>

#include "common/Owned.h"
#include "e2e/Inputs.h"
#include "e2e/ListControl.h"
#include "e2e/Outcome.h"
#include "e2e/Scenario.h"
#include "e2e/SuiteRun.h"
#include "e2e/Uninstall.h"
#include "corvane_identity.h"

namespace e2e
{
namespace
{

// Position of `path` in the pending removals; -1 when it is not there.
int PendingIndex(const std::vector<std::wstring>& pending, const std::wstring& path)
{
    for (size_t i = 0; i < pending.size(); ++i)
        if (SamePathText(pending[i], path))
            return static_cast<int>(i);
    return -1;
}

std::wstring UninstallerInput()
{
    return InputPath(InstalledFiles[6], ExpectedLanguage());
}

// ---- From the system's list: everything goes ----

const char ListUnreadable[] =
    "Wine's uninstaller --list shows not even a control entry in a file here; what it "
    "lists is not checked";

struct FullRun
{
    ::testing::AssertionResult walk = ::testing::AssertionSuccess();
    MachineState before, after, afterRestart, afterSecondRun;
    std::wstring command;
    bool listShowsControl = false;
    std::string listedBefore, listedAfter;
    Removal first, second;
    std::vector<std::wstring> pendingAfter, pendingAfterRestart;
    ::testing::AssertionResult restart = ::testing::AssertionSuccess();

    void Take();
};

void FullRun::Take()
{
    listShowsControl = ProgramListShowsAControlEntry();
    before = TakeSnapshot();
    walk = InstallProduct();
    if (!walk)
        return;
    command = RegisteredUninstallCommand();
    listedBefore = ListedPrograms();
    RemoveWithYes(first);
    after = TakeSnapshot();
    pendingAfter = PendingRemovals();
    listedAfter = ListedPrograms();
    restart = Restart();
    afterRestart = TakeSnapshot();
    pendingAfterRestart = PendingRemovals();

    // The uninstaller brought back alone, and started again the same way.
    CreateDirectoryW(MakerFolder().c_str(), NULL);
    CreateDirectoryW(InstallFolder().c_str(), NULL);
    CopyFileW(UninstallerInput().c_str(), (InstallFolder() + L"\\Uninst.exe").c_str(), FALSE);
    RemoveWithYes(second, command);
    Restart();
    afterSecondRun = TakeSnapshot();
}

using UninstallFull = SuiteRun<FullRun>;

// The system's list shows the product while it is installed, starts its entry, and no
// longer shows it once it is removed.
TEST_F(UninstallFull, TheSystemListShowsTheProductAndStartsItsEntry)
{
    EXPECT_EQ(
        L"\"" + InstallFolder() +
            L"\\Uninst.exe\" "
            L"\"TOLVA_Corvane" CORVANE_VERSION_TAG_W L"\" \"Corvane " CORVANE_VERSION_TAG_W L"\" "
            L"\"Corvane" CORVANE_VERSION_TAG_W L"\"",
        run->command);
    ASSERT_TRUE(run->first.walk);
    EXPECT_TRUE(BoxReads(run->first.confirm, UninstallerTexts().confirm, "question"));
    if (!run->listShowsControl)
        NotMeaningfulHere(ListUnreadable);
    else
    {
        EXPECT_NE(std::string::npos, run->listedBefore.find("TOLVA_Corvane" CORVANE_VERSION_TAG
                                                            "|||Corvane " CORVANE_VERSION_TAG))
            << run->listedBefore;
        EXPECT_EQ(std::string::npos, run->listedAfter.find("TOLVA_Corvane" CORVANE_VERSION_TAG))
            << run->listedAfter;
    }
}

TEST_F(UninstallFull, TheInstalledUninstallerHandsOverToACopyInTempWithoutAWindowBetween)
{
    ASSERT_TRUE(run->first.walk);
    EXPECT_EQ(0, run->first.installedExit);
    EXPECT_NE(run->first.confirm.processId, run->first.result.processId);
    std::string windows;
    for (const std::string& window : run->first.windowsBetween)
        windows += "\n  " + window;
    EXPECT_TRUE(run->first.windowsBetween.empty()) << "windows between the boxes:" << windows;
    // While it works, the copy sits alone in a fresh folder of its own.
    ASSERT_EQ(1u, run->first.copiesDuringResult.size());
    EXPECT_EQ(std::vector<std::wstring>{L"Uninst.exe"}, run->first.copiesDuringResult[0].files);
    // Its file is held for deletion by then, so it is compared by its size.
    EXPECT_EQ(run->first.copiesDuringResult[0].sizes[0], FileSize(UninstallerInput()));
}

TEST_F(UninstallFull, TheCopyReportsTheRemovalAndEndsWithZero)
{
    ASSERT_TRUE(run->first.walk);
    EXPECT_TRUE(BoxReads(run->first.result, UninstallerTexts().done, "information"));
    EXPECT_EQ(0, run->first.copyExit);
    EXPECT_NE(-1, run->first.startedExit) << "Wine's uninstaller did not end";
}

// Whoever started it (here the system's list, which waits for the entry's program)
// learns the end only once the product is gone but for the installed uninstaller's own
// file and its folders, which go right after, without a restart.
TEST_F(UninstallFull, TheStartedProgramEndsOnlyOnceTheProductIsRemoved)
{
    ASSERT_TRUE(run->first.walk);
    EXPECT_TRUE(run->first.startedEndedFirst) << "it ends before the closing box";
    const MachineState& then = run->first.whenStartedEnded;
    const std::set<std::wstring> before(run->before.programFiles.begin(),
                                        run->before.programFiles.end());
    // Seen while they go, folders may read as plain entries.
    const std::set<std::wstring> going = {L"TOLVA", L"TOLVA\\",
                                          L"TOLVA\\Corvane" CORVANE_VERSION_TAG_W,
                                          L"TOLVA\\Corvane" CORVANE_VERSION_TAG_W L"\\",
                                          L"TOLVA\\Corvane" CORVANE_VERSION_TAG_W L"\\Uninst.exe"};
    for (const std::wstring& entry : then.programFiles)
        if (before.count(entry) == 0)
            EXPECT_EQ(1u, going.count(entry)) << driver::Narrow(entry) << " was still there";
    EXPECT_EQ(run->before.programs, then.programs);
    EXPECT_EQ(run->before.desktop, then.desktop);
    EXPECT_FALSE(then.settingsKey);
    EXPECT_FALSE(then.makerSettingsKey);
    EXPECT_FALSE(then.uninstallKey);
    EXPECT_EQ(0, run->first.installedExit);
    // And after the run, without a restart, Program Files is as it was.
    EXPECT_EQ(run->before.programFiles, run->after.programFiles);
}

TEST_F(UninstallFull, TheMachineHoldsWhatItHeldBeforeButTheCopysEmptyFolder)
{
    ASSERT_TRUE(run->first.walk);
    ASSERT_EQ(1u, run->first.copiesDuringResult.size());
    std::wstring folder = run->first.copiesDuringResult[0].path;
    std::wstring name = folder.substr(ProgramTempPath().size());
    // The copy's file went when its process ended; its folder cannot go before.
    EXPECT_EQ("\n  Windows Temp: new " + driver::Narrow(name) + "\\",
              Differences(run->before, run->after));
    EXPECT_TRUE(driver::ListFolder(folder).empty());
}

TEST_F(UninstallFull, TheCopysFolderIsScheduledAndGoesAtTheRestart)
{
    ASSERT_TRUE(run->first.walk);
    ASSERT_EQ(1u, run->first.copiesDuringResult.size());
    std::wstring folder = run->first.copiesDuringResult[0].path;
    int file = PendingIndex(run->pendingAfter, folder + L"\\Uninst.exe");
    int self = PendingIndex(run->pendingAfter, folder);
    EXPECT_NE(-1, file);
    EXPECT_GT(self, file) << "the folder must be scheduled after its file";
    ASSERT_TRUE(run->restart);
    EXPECT_EQ("", Differences(run->before, run->afterRestart));
    EXPECT_TRUE(run->pendingAfterRestart.empty());
}

TEST_F(UninstallFull, ASecondRunAfterTheRemovalFindsNothingToRemoveAndSaysSo)
{
    ASSERT_TRUE(run->second.walk);
    EXPECT_TRUE(BoxReads(run->second.confirm, UninstallerTexts().confirm, "question"));
    EXPECT_TRUE(BoxReads(run->second.result, UninstallerTexts().done, "information"));
    EXPECT_EQ(0, run->second.installedExit);
    EXPECT_EQ(0, run->second.copyExit);
    EXPECT_EQ("", Differences(run->before, run->afterSecondRun));
}

// ---- Refusals: nothing is removed ----

struct RefusalsRun
{
    ::testing::AssertionResult walk = ::testing::AssertionSuccess();
    MachineState installed;

    void Take()
    {
        walk = InstallProduct();
        installed = TakeSnapshot();
    }
};

using UninstallRefusals = SuiteRun<RefusalsRun>;

TEST_F(UninstallRefusals, NoLeavesEverythingInstalled)
{
    EXPECT_TRUE(FirstBoxAnswered(UninstallerTexts().confirm, "question", IDNO, 1));
    EXPECT_EQ("", Differences(run->installed, TakeSnapshot()));
    EXPECT_TRUE(InstalledFilesMatchInputs(ExpectedLanguage()));
}

// The product runs here, or under another account: then its mutex exists but may not be
// opened. Either way the box says it runs, and nothing goes.
TEST_F(UninstallRefusals, WhileTheProductRunsNothingIsRemoved)
{
    for (bool underAnotherAccount : {false, true})
    {
        SCOPED_TRACE(underAnotherAccount ? "a product mutex that cannot be opened"
                                         : "the installed product started");
        driver::Process product;
        OwnedHandle mutex;
        if (underAnotherAccount)
        {
            mutex.Reset(CreateUnopenableProductMutex());
            ASSERT_TRUE(mutex.IsHeld()) << "such a mutex cannot be shown under this Wine";
        }
        else
        {
            product = driver::Start(InstallFolder() + L"\\Corvane.exe");
            ASSERT_NE(nullptr, product.process.Get());
            EXPECT_TRUE(driver::WaitUntil(ProductMutexExists, NULL, StartCeiling));
        }
        EXPECT_TRUE(FirstBoxAnswered(UninstallerTexts().running, "error", IDOK, 3));
        mutex.Reset(NULL);
        if (product.process.IsHeld())
        {
            TerminateProcess(product.process.Get(), 0);
            WaitForSingleObject(product.process.Get(), ExitCeiling);
            driver::Close(product);
        }
        EXPECT_EQ("", Differences(run->installed, TakeSnapshot()));
    }
}

// Any program of the user may hold the name with an object of another kind, before the
// start or while the box asks (then the copy finds it): the product is not known not to
// run, so nothing goes.
TEST_F(UninstallRefusals, AnotherKindOfObjectUnderTheMutexNameStopsTheRemoval)
{
    struct Case
    {
        size_t holder;
        bool whileTheBoxAsks;
    };
    std::vector<Case> cases;
    for (size_t i = 0; i < MutexNameHolderCount; ++i)
        cases.push_back({i, false});
    cases.push_back({0, true}); // an event
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(MutexNameHolders[c.holder].kind) +
                     (c.whileTheBoxAsks ? ", made while the box asks" : ", made before"));
        OwnedHandle held;
        {
            UninstallRun uninstall;
            if (!c.whileTheBoxAsks)
            {
                held.Reset(HoldMutexName(MutexNameHolders[c.holder]));
                ASSERT_TRUE(held.IsHeld()) << "the name could not be held so";
            }
            ASSERT_TRUE(uninstall.Start(RegisteredUninstallCommand()));
            if (c.whileTheBoxAsks)
            {
                UninstallerBox confirm;
                ASSERT_TRUE(uninstall.WaitForBox(confirm));
                EXPECT_TRUE(BoxReads(confirm, UninstallerTexts().confirm, "question"));
                held.Reset(HoldMutexName(MutexNameHolders[c.holder]));
                ASSERT_TRUE(held.IsHeld()) << "the name could not be held so";
                ASSERT_TRUE(uninstall.Answer(confirm, IDYES));
            }
            UninstallerBox box;
            ASSERT_TRUE(uninstall.WaitForBox(box));
            EXPECT_TRUE(BoxReads(box, UninstallerTexts().running, "error"));
            EXPECT_TRUE(uninstall.Answer(box, IDOK));
            EXPECT_EQ(3, uninstall.ExitCodeOf(box));
            EXPECT_EQ(3, uninstall.ExitCode());
        }
        EXPECT_TRUE(InstalledFilesMatchInputs(ExpectedLanguage()));
    }
    // The product as it was; the copy's emptied folder goes at the restart.
    ASSERT_TRUE(Restart());
    EXPECT_EQ("", Differences(run->installed, TakeSnapshot()));
}

TEST_F(UninstallRefusals, ACommandLineOfAnotherInstallationRemovesNothing)
{
    const std::wstring program = L"\"" + InstallFolder() + L"\\Uninst.exe\" ";
    const std::wstring commandLines[] = {
        program + L"\"TOLVA_CorvaneVer.2.0.0\" "
                  L"\"Corvane " CORVANE_VERSION_TAG_W L"\" \"Corvane" CORVANE_VERSION_TAG_W L"\"",
        program +
            L"\"TOLVA_"
            L"Corvan"
            L"e" CORVANE_VERSION_TAG_W L"\" \"C:\\users\" \"Corvane" CORVANE_VERSION_TAG_W L"\"",
        program +
            L"\"TOLVA_"
            L"Corvane" CORVANE_VERSION_TAG_W L"\" \"Corvane " CORVANE_VERSION_TAG_W L"\" \"..\"",
    };
    for (const std::wstring& commandLine : commandLines)
    {
        SCOPED_TRACE(driver::Narrow(commandLine));
        UninstallRun uninstall;
        ASSERT_TRUE(uninstall.Start(commandLine));
        UninstallerBox box;
        ASSERT_TRUE(uninstall.WaitForBox(box));
        EXPECT_TRUE(BoxReads(box, UninstallerTexts().badArguments, "error"));
        EXPECT_TRUE(uninstall.Answer(box, IDOK));
        EXPECT_EQ(2, uninstall.ExitCode());
        EXPECT_EQ("", Differences(run->installed, TakeSnapshot()));
    }
}

// Started while the box asks: the copy asks again before it removes anything, tells
// so, and both processes end with 3.
TEST_F(UninstallRefusals, AProductStartedWhileTheBoxAsksStopsTheCopy)
{
    UninstallRun uninstall;
    ASSERT_TRUE(uninstall.Start(RegisteredUninstallCommand()));
    UninstallerBox confirm;
    ASSERT_TRUE(uninstall.WaitForBox(confirm));
    driver::Process product = driver::Start(InstallFolder() + L"\\Corvane.exe");
    ASSERT_NE(nullptr, product.process.Get());
    EXPECT_TRUE(driver::WaitUntil(ProductMutexExists, NULL, StartCeiling));
    ASSERT_TRUE(uninstall.Answer(confirm, IDYES));
    UninstallerBox box;
    EXPECT_TRUE(uninstall.WaitForBox(box));
    EXPECT_NE(confirm.processId, box.processId) << "the copy tells it";
    EXPECT_TRUE(BoxReads(box, UninstallerTexts().running, "error"));
    EXPECT_TRUE(uninstall.Answer(box, IDOK));
    EXPECT_EQ(3, uninstall.ExitCodeOf(box));
    EXPECT_EQ(3, uninstall.ExitCode());
    TerminateProcess(product.process.Get(), 0);
    WaitForSingleObject(product.process.Get(), ExitCeiling);
    driver::Close(product);
    // The product as it was; the copy's emptied folder goes at the restart.
    ASSERT_TRUE(Restart());
    EXPECT_EQ("", Differences(run->installed, TakeSnapshot()));
    EXPECT_TRUE(InstalledFilesMatchInputs(ExpectedLanguage()));
}

} // namespace
} // namespace e2e
