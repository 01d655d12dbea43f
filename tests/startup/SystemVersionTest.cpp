// The Windows version the programs decide by, and the DLL hardening it decides, while
// GetVersionExW lies as a compatibility layer of the user's makes it lie (here through
// this program's import of it, since Wine knows no such layers).
#include <gtest/gtest.h>

#include "common/Common.h"
#include "harness/ApiHook.h"
#include "harness/Procedures.h"

namespace
{

// GetVersionExW answers major.minor for as long as it lives.
struct PosedVersion
{
    PosedVersion(DWORD major, DWORD minor)
    {
        PosedMajor = major;
        PosedMinor = minor;
        original = HookImport("kernel32.dll", "GetVersionExW",
                              reinterpret_cast<void*>(PosedGetVersionExW));
    }
    ~PosedVersion()
    {
        if (original != NULL)
            HookImport("kernel32.dll", "GetVersionExW", original);
    }
    void* original;
};

// What the system itself says, asked here without the code under test.
OSVERSIONINFOW TrueVersion()
{
    typedef LONG(WINAPI * RtlGetVersionProc)(OSVERSIONINFOW*);
    OSVERSIONINFOW info;
    ZeroMemory(&info, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(info);
    RtlGetVersionProc getVersion = reinterpret_cast<RtlGetVersionProc>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    if (getVersion == NULL || getVersion(&info) < 0)
        info.dwMajorVersion = 0;
    return info;
}

bool AtLeast(const OSVERSIONINFOW& version, DWORD major, DWORD minor)
{
    return version.dwMajorVersion > major ||
           (version.dwMajorVersion == major && version.dwMinorVersion >= minor);
}

// What HardenDllSearchPath asks of SetDefaultDllDirectories.
int defaultDirectoriesCalls = 0;
DWORD defaultDirectoriesFlags = 0;

BOOL WINAPI RecordDefaultDllDirectories(DWORD flags)
{
    ++defaultDirectoriesCalls;
    defaultDirectoriesFlags = flags;
    return TRUE;
}

TEST(SystemVersion, IsTheSystemsOwnWhateverGetVersionExSays)
{
    OSVERSIONINFOW truth = TrueVersion();
    ASSERT_NE(0u, truth.dwMajorVersion) << "ntdll has no RtlGetVersion here";
    if (!AtLeast(truth, 6, 1))
        GTEST_SKIP() << "not meaningful here: Wine poses as Vista or older, so a lie of 6.0 "
                        "cannot be told from the truth";
    const DWORD thresholds[][2] = {
        {5, 0},
        {5, 1},
        {6, 0},
        {6, 1},
        {6, 2},
        {10, 0},
        {truth.dwMajorVersion, truth.dwMinorVersion},
        {truth.dwMajorVersion, truth.dwMinorVersion + 1},
        {truth.dwMajorVersion + 1, 0},
    };
    const DWORD poses[][2] = {{6, 0}, {5, 1}, {99, 0}};
    for (const DWORD* posed : poses)
    {
        PosedVersion pose(posed[0], posed[1]);
        ASSERT_NE(nullptr, pose.original);
        OSVERSIONINFOW said;
        said.dwOSVersionInfoSize = sizeof(said);
        ASSERT_TRUE(GetVersionExW(&said));
        ASSERT_EQ(posed[0], said.dwMajorVersion) << "the pose did not take";
        for (const DWORD* threshold : thresholds)
            EXPECT_EQ(AtLeast(truth, threshold[0], threshold[1]),
                      IsWindowsVersionAtLeast(threshold[0], threshold[1]) != 0)
                << "posing " << posed[0] << "." << posed[1] << ", asked " << threshold[0] << "."
                << threshold[1];
    }
}

TEST(SystemVersion, WithoutRtlGetVersionGetVersionExAnswers)
{
    // Windows 2000, whose ntdll does not give programs RtlGetVersion.
    const ProcedureStandIn missing[] = {{"RtlGetVersion", NULL}};
    ProcedureStandIns procedures(missing, 1);
    ASSERT_TRUE(procedures.Installed());
    PosedVersion pose(5, 0);
    ASSERT_NE(nullptr, pose.original);
    EXPECT_NE(0, IsWindowsVersionAtLeast(5, 0));
    EXPECT_EQ(0, IsWindowsVersionAtLeast(5, 1));
}

TEST(SystemVersion, OnlyTheSystemFolderIsSearchedUnlessTheSystemIsVista)
{
    // GetVersionExW claims Vista, where the default directories stay unset; the system
    // is a later one, where they are set.
    OSVERSIONINFOW truth = TrueVersion();
    if (!AtLeast(truth, 6, 1))
        GTEST_SKIP() << "not meaningful here: Wine poses as Vista or older";
    const ProcedureStandIn recorded[] = {
        {"SetDefaultDllDirectories", reinterpret_cast<void*>(RecordDefaultDllDirectories)}};
    ProcedureStandIns procedures(recorded, 1);
    ASSERT_TRUE(procedures.Installed());
    defaultDirectoriesCalls = 0;
    defaultDirectoriesFlags = 0;
    PosedVersion pose(6, 0);
    ASSERT_NE(nullptr, pose.original);
    HardenDllSearchPath();
    EXPECT_EQ(1, defaultDirectoriesCalls);
    EXPECT_EQ(0x800u, defaultDirectoriesFlags); // LOAD_LIBRARY_SEARCH_SYSTEM32
}

} // namespace
