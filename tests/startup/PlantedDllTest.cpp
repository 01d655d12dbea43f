// A setup runs from download folders: a DLL planted beside it must not be loaded.
// The planted fixture writes "planted-<its name>.txt" beside itself when loaded.
#include "harness/Driver.h"

#include <gtest/gtest.h>

namespace
{

std::wstring FromEnvironment(const wchar_t* name)
{
    return driver::WindowsPathFromUnix(driver::Narrow(driver::Environment(name)));
}

// A download folder holding `program` and planted riched20.dll and uxtheme.dll.
std::wstring PlantFolder(const wchar_t* name, const std::wstring& program)
{
    std::wstring folder = driver::ScratchFolder() + L"\\" + name;
    CreateDirectoryW(folder.c_str(), NULL);
    std::wstring planted = FromEnvironment(L"CORVANE_PLANTED_DLL");
    EXPECT_TRUE(CopyFileW(planted.c_str(), (folder + L"\\riched20.dll").c_str(), FALSE));
    EXPECT_TRUE(CopyFileW(planted.c_str(), (folder + L"\\uxtheme.dll").c_str(), FALSE));
    EXPECT_TRUE(CopyFileW(program.c_str(), (folder + L"\\program.exe").c_str(), FALSE));
    return folder;
}

TEST(PlantedDll, CarelessLoadPicksThePlantedCopy)
{
    // Calibration: with the Windows search order, a load by bare name takes the plant.
    std::wstring folder = PlantFolder(L"careless", FromEnvironment(L"CORVANE_CARELESS_LOADER"));
    driver::Process loader = driver::Start(folder + L"\\program.exe", L"", folder);
    ASSERT_NE(nullptr, loader.process);
    EXPECT_EQ(0, driver::WaitForExit(loader, 30000));
    driver::Close(loader);
    EXPECT_TRUE(driver::FileExists(folder + L"\\planted-riched20.dll.txt"));
}

TEST(PlantedDll, SetupLoadsOnlyFromTheSystemFolder)
{
    std::wstring folder = PlantFolder(L"setup", FromEnvironment(L"CORVANE_SETUP_EXE"));
    driver::Process setup = driver::Start(folder + L"\\program.exe", L"", folder);
    ASSERT_NE(nullptr, setup.process);
    // The wizard is up: rich edit and the visual-style library have been loaded by then.
    HWND wizard = driver::WaitForProcessWindow(setup.id, L"#32770", 30000);
    ASSERT_NE(nullptr, wizard);
    driver::Click(wizard, IDCANCEL);
    EXPECT_EQ(0, driver::WaitForExit(setup, 30000));
    driver::Close(setup);
    EXPECT_FALSE(driver::FileExists(folder + L"\\planted-riched20.dll.txt"));
    EXPECT_FALSE(driver::FileExists(folder + L"\\planted-uxtheme.dll.txt"));
}

TEST(PlantedDll, UninstallerLoadsOnlyFromTheSystemFolder)
{
    // Its box with visual styles is up: the libraries it needs have been loaded by then.
    std::wstring folder = PlantFolder(L"uninstaller", FromEnvironment(L"CORVANE_UNINSTALLER_EXE"));
    driver::Process uninstaller = driver::Start(folder + L"\\program.exe", L"", folder);
    ASSERT_NE(nullptr, uninstaller.process);
    HWND box = driver::WaitForProcessWindow(uninstaller.id, L"#32770", 30000);
    ASSERT_NE(nullptr, box);
    driver::Click(box, IDOK);
    EXPECT_EQ(2, driver::WaitForExit(uninstaller, 30000));
    driver::Close(uninstaller);
    EXPECT_FALSE(driver::FileExists(folder + L"\\planted-riched20.dll.txt"));
    EXPECT_FALSE(driver::FileExists(folder + L"\\planted-uxtheme.dll.txt"));
}

} // namespace
