// A setup runs from download folders: a DLL planted beside it must not be loaded.
// The planted fixture writes "planted-<its name>.txt" beside itself when loaded.
// Each program is tried with Wine reporting its default version, Vista and XP:
// where the search order cannot be cut to the system folder, the system DLLs that
// system code loads by bare name must already be loaded from there.
#include "common/Owned.h"
#include "harness/Driver.h"

#include <gtest/gtest.h>

namespace
{

struct ReportedVersion
{
    const char* name;
    std::wstring wineName; // empty: Wine's default
    int major;             // of what the programs are then shown (0: anything)
};

std::vector<ReportedVersion> Versions()
{
    return {{"default", L"", 0},
            {"Vista", L"vista", 6},
            {"XP", driver::RunsOn64BitWindows() ? L"winxp64" : L"winxp", 5}};
}

// Every program started from these folders is called program.exe; Wine reads the
// version it reports to it from the registry when it starts.
void ReportVersion(const ReportedVersion& version)
{
    OwnedKey key;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\program.exe", 0,
                              NULL, 0, KEY_SET_VALUE, NULL, key.Receive(), NULL));
    if (version.wineName.empty())
        RegDeleteValueW(key.Get(), L"Version");
    else
        RegSetValueExW(key.Get(), L"Version", 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(version.wineName.c_str()),
                       static_cast<DWORD>((version.wineName.size() + 1) * sizeof(wchar_t)));
}

// A download folder holding `program` and planted riched20.dll and uxtheme.dll.
std::wstring PlantFolder(const std::wstring& name, const std::wstring& program)
{
    std::wstring folder = driver::ScratchFolder() + L"\\" + name;
    CreateDirectoryW(folder.c_str(), NULL);
    std::wstring planted = driver::PathFromEnvironment(L"CORVANE_PLANTED_DLL");
    EXPECT_TRUE(CopyFileW(planted.c_str(), (folder + L"\\riched20.dll").c_str(), FALSE));
    EXPECT_TRUE(CopyFileW(planted.c_str(), (folder + L"\\uxtheme.dll").c_str(), FALSE));
    EXPECT_TRUE(CopyFileW(program.c_str(), (folder + L"\\program.exe").c_str(), FALSE));
    return folder;
}

std::wstring Named(const wchar_t* what, const ReportedVersion& version)
{
    return std::wstring(what) + L"-" +
           std::wstring(version.name, version.name + strlen(version.name));
}

// Calibration: with the Windows search order, a load by bare name takes the plant,
// and the version Wine reports is the one asked for.
void ExpectCarelessLoadPicksThePlant(const ReportedVersion& version)
{
    std::wstring folder = PlantFolder(Named(L"careless", version),
                                      driver::PathFromEnvironment(L"CORVANE_CARELESS_LOADER"));
    driver::Process loader = driver::Start(folder + L"\\program.exe", L"", folder);
    ASSERT_NE(nullptr, loader.process.Get());
    long shown = driver::WaitForExit(loader, 30000);
    driver::Close(loader);
    EXPECT_TRUE(driver::FileExists(folder + L"\\planted-riched20.dll.txt"));
    if (version.major != 0)
        ASSERT_EQ(version.major, shown >> 8) << "Wine did not report " << version.name;
}

void ExpectNothingPlantedLoaded(const std::wstring& folder, const ReportedVersion& version)
{
    EXPECT_FALSE(driver::FileExists(folder + L"\\planted-riched20.dll.txt")) << version.name;
    EXPECT_FALSE(driver::FileExists(folder + L"\\planted-uxtheme.dll.txt")) << version.name;
}

TEST(PlantedDll, CarelessLoadPicksThePlantedCopy)
{
    for (const ReportedVersion& version : Versions())
    {
        SCOPED_TRACE(version.name);
        ReportVersion(version);
        ExpectCarelessLoadPicksThePlant(version);
    }
}

// Each program is brought to the point where it has loaded what it needs (its
// wizard, box or window is up), then closed as a person would.
struct PlantedProgram
{
    const char* name;
    const wchar_t* variable; // its path
    const wchar_t* windowClass;
    int closingButton; // 0: the window is sent WM_CLOSE
    long exitCode;
};

const PlantedProgram Programs[] = {
    {"setup", L"CORVANE_SETUP_EXE", L"#32770", IDCANCEL, 1},         // cancelled
    {"uninstaller", L"CORVANE_UNINSTALLER_EXE", L"#32770", IDOK, 2}, // a foreign command line
    {"product", L"CORVANE_PRODUCT_EXE", NULL, 0, 0},
};

TEST(PlantedDll, EachProgramLoadsOnlyFromTheSystemFolder)
{
    for (const PlantedProgram& program : Programs)
    {
        for (const ReportedVersion& version : Versions())
        {
            SCOPED_TRACE(std::string(program.name) + ", " + version.name);
            ReportVersion(version);
            ExpectCarelessLoadPicksThePlant(version);
            std::wstring folder = PlantFolder(Named(driver::Widen(program.name).c_str(), version),
                                              driver::PathFromEnvironment(program.variable));
            driver::Process started = driver::Start(folder + L"\\program.exe", L"", folder);
            ASSERT_NE(nullptr, started.process.Get());
            HWND window = driver::WaitForProcessWindow(started.id, program.windowClass, 30000);
            ASSERT_NE(nullptr, window);
            if (program.closingButton != 0)
                driver::Click(window, program.closingButton);
            else
                PostMessageW(window, WM_CLOSE, 0, 0);
            EXPECT_EQ(program.exitCode, driver::WaitForExit(started, 30000));
            driver::Close(started);
            ExpectNothingPlantedLoaded(folder, version);
        }
    }
}

} // namespace
