// tests/e2e/HeadlessInstall.cpp: installs Corvane through the real wizard as a
// person does (Next, Agree, Next, Next, Close), for scripts/run.sh on a machine
// without a display, and reports what the installation left.
//   headless_install [--identity ENV-FILE] SHOT-FOLDER REPORT-FILE
// The setup is CORVANE_SETUP_EXE; ENV-FILE, its tree's identity.env, names the titles,
// folder and entry it makes when that tree is not the driver's own (another version).
// On each page it passes it writes "x y width height" of the wizard to
// SHOT-FOLDER\<n>-<page>.request and waits for <n>-<page>.done, so that the script
// can photograph it; a page that changed meanwhile gets <n>-<page>.discard. The
// report lists the installed files with their sizes and the two shortcuts with
// their targets. Exit code 0 when the installation completed and the setup ended
// with 0.
#include <shlobj.h>

#include <cstdio>
#include <string>

#include "common/Constants.h"
#include "e2e/Machine.h"
#include "e2e/Photo.h"
#include "e2e/Scenario.h"
#include "harness/Identity.h"

namespace
{

using namespace e2e;

// The page's title, while the wizard is open.
bool ShowsTitleOf(SetupRun& run, int page)
{
    return WizardIsOpen(run) &&
           driver::ControlText(run.wizard, IDC_TITLE) == PageTitle(page, run.language);
}

::testing::AssertionResult Photograph(SetupRun& run, const std::wstring& folder, int page,
                                      const wchar_t* name)
{
    std::wstring base = std::to_wstring(page) + L"-" + name;
    ::testing::AssertionResult taken = RequestPhoto(run.wizard, folder, base);
    if (taken && !ShowsTitleOf(run, page))
        driver::WriteWholeFile(folder + L"\\" + base + L".discard", "");
    return taken;
}

// The pages before the installation, each left with Next (the licence after Agree).
struct Stop
{
    int page;
    const wchar_t* name;
    bool agree;
};
const Stop StopsBeforeInstalling[] = {
    {Welcome, L"welcome", false}, {License, L"licence", true}, {Confirm, L"confirm", false}};

// Next, Agree, Next, Next, Close, photographing every page on the way.
::testing::AssertionResult Walk(SetupRun& run, const std::wstring& shots)
{
    ::testing::AssertionResult step = StartSetup(run);
    if (step)
        step = WaitForWizard(run);
    if (!step)
        return step;
    // The user's interface language decides the wizard's: read it off the first page.
    if (driver::ControlText(run.wizard, IDC_TITLE) == PageTitle(Welcome, Japanese))
        run.language = Japanese;
    for (const Stop& stop : StopsBeforeInstalling)
    {
        step = WaitForPage(run, stop.page);
        if (step && stop.agree)
            step = Agree(run);
        if (step)
            step = Photograph(run, shots, stop.page, stop.name);
        if (step)
            step = Next(run);
        if (!step)
            return step;
    }
    // The installation may be over before its page can be photographed.
    if (ShowsTitleOf(run, Installing))
        step = Photograph(run, shots, Installing, L"installing");
    if (step)
        step = WaitForPage(run, Complete, InstallCeiling);
    if (step)
        step = Photograph(run, shots, Complete, L"complete");
    if (step)
        step = Close(run);
    return step;
}

void ReportFiles(std::string& report)
{
    std::wstring folder = InstallFolder();
    report += "Installed into " + driver::Narrow(folder) + ":\n";
    for (const std::wstring& name : driver::ListFolder(folder))
    {
        WIN32_FILE_ATTRIBUTE_DATA data;
        std::wstring path = folder + L"\\" + name;
        if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
            continue;
        char line[400];
        snprintf(line, sizeof(line), "  %-16s %10lu bytes\n", driver::Narrow(name).c_str(),
                 static_cast<unsigned long>(data.nFileSizeLow));
        report += line;
    }
    report += "Shortcuts:\n";
    const int folders[2] = {CSIDL_PROGRAMS, CSIDL_DESKTOP};
    for (int csidl : folders)
    {
        std::wstring link = ShortcutPath(csidl);
        std::wstring target = driver::FileExists(link) ? ShortcutTarget(link) : L"";
        report += "  " + driver::Narrow(link) + " -> " +
                  (target.empty() ? std::string("(missing)") : driver::Narrow(target)) + "\n";
    }
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const int first = identity::AdoptFromCommandLine("headless_install", argc, argv);
    if (first < 0)
        return 2;
    if (argc - first != 2)
    {
        fprintf(stderr, "usage: headless_install [--identity ENV-FILE] SHOT-FOLDER REPORT-FILE\n");
        return 2;
    }
    const wchar_t* shots = argv[first];
    const wchar_t* reportFile = argv[first + 1];
    std::string report;
    long exitCode = -1;
    ::testing::AssertionResult walk = ::testing::AssertionSuccess();
    {
        SetupRun run;
        walk = Walk(run, shots);
        exitCode = WaitForExit(run);
    }
    if (!walk)
        report += std::string("The walk through the wizard stopped: ") + walk.message() + "\n";
    char line[64];
    snprintf(line, sizeof(line), "The setup ended with exit code %ld.\n", exitCode);
    report += line;
    ReportFiles(report);
    if (!driver::WriteWholeFile(reportFile, report))
        return 2;
    return walk && exitCode == 0 ? 0 : 1;
}
