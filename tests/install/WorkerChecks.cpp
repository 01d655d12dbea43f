// What an installation left behind.
#include "WorkerChecks.h"

#include "InstallTestSupport.h"

#include "common/Owned.h"

#include "install/Install.h"
#include "payload/Payload.h"
#include "startup/SetupState.h"

#include <gtest/gtest.h>

#include <shlobj.h>
#include <wchar.h>
#include "corvane_identity.h"

// Runs the install worker and checks what it reported and what it left on disk and in the
// registry. RunWorkerExpecting clears the shared Results log, runs the worker and checks its
// single message against the exit code. The Expect functions then read files, shortcuts and
// registry values back, and ExpectCompleteInstallation combines several of them for a full
// install. FoundUnder searches a folder tree for a name, so a caller can show that nothing landed
// there.
void RunWorkerExpecting(UINT message)
{
    Results = ResultLog();
    // Taken before the worker starts, in units of 100 ns: the bound below is 990 * 10000 =
    // 9,900,000 units, or 990 ms, which leaves 10 ms of slack under the full second.
    ULONGLONG started = SystemTimeNow();
    DWORD exitCode = RunWorkerAndWait();
    EXPECT_EQ(message == WM_INSTALL_SUCCEEDED ? 1u : 0u, exitCode);
    // Fatal because the lines below index element 0; it leaves only this helper, so the calling
    // test goes on.
    ASSERT_EQ(1u, Results.messages.size());
    EXPECT_EQ(message, Results.messages[0]);
    EXPECT_EQ(0u, Results.wParams[0]);
    EXPECT_EQ(0, Results.lParams[0]);
    // The one-second wait comes before the result on every path, failures too
    // (a lower bound only: a slow machine can only make it longer).
    EXPECT_GE(Results.arrivals[0], started + 990 * 10000ull)
        << "after " << (Results.arrivals[0] - started) / 10000 << " ms";
}

void ExpectInstalledItems(int count, int round)
{
    // Walks the whole NULL-terminated name list instead of stopping at `count`, so that items past
    // it are checked to be absent.
    for (int i = 0; PayloadFileNames[i] != NULL; ++i)
    {
        std::wstring path = InstalledFile(PayloadFileNames[i]);
        if (i < count)
        {
            EXPECT_EQ(PayloadContent(i, round), ReadFileBytes(path)) << i;
            // For a missing file this is INVALID_FILE_ATTRIBUTES, with every bit set, so the check
            // below fails then too.
            DWORD attributes = GetFileAttributesW(path.c_str());
            EXPECT_EQ(0u, attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN)) << i;
        }
        else
        {
            EXPECT_FALSE(Exists(path)) << i;
        }
    }
}

void ExpectShortcuts(bool programs, bool desktop)
{
    std::wstring target = InstalledFile(L"Corvane.exe");
    const struct
    {
        int folder;
        bool wanted;
    } links[] = {{CSIDL_PROGRAMS, programs}, {CSIDL_DESKTOP, desktop}};
    for (const auto& link : links)
    {
        std::wstring path = LinkPath(link.folder);
        EXPECT_EQ(link.wanted, Exists(path)) << path.c_str();
        if (link.wanted)
        {
            EXPECT_EQ(target, ShortcutTarget(path));
        }
    }
}

void ExpectNoRegistryData()
{
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, SettingsKeyPath));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath));
}

void ExpectCompleteInstallation(int round, unsigned installedBytes)
{
    EXPECT_TRUE(IsFolder(MakerFolderPath()));
    EXPECT_TRUE(IsFolder(InstallFolderPath()));
    ExpectInstalledItems(7, round);
    ExpectShortcuts(true, true);
    // ExpectShortcuts gets its paths from LinkPath itself, so the link's name and folder are
    // spelled out here independently.
    EXPECT_EQ(ShellFolder(CSIDL_PROGRAMS) + L"\\Corvane " CORVANE_VERSION_TAG_W L".lnk",
              LinkPath(CSIDL_PROGRAMS));

    RegistryValue marker = ReadRegistryValue(HKEY_CURRENT_USER, SettingsKeyPath, L"Install");
    EXPECT_EQ((DWORD)REG_DWORD, marker.type);
    EXPECT_EQ(1u, RegistryNumber(marker));

    std::wstring commandLine =
        L"\"" + InstalledFile(L"Uninst.exe") +
        L"\" \"TOLVA_Corvane" CORVANE_VERSION_TAG_W L"\" \"Corvane " CORVANE_VERSION_TAG_W L"\" "
        L"\"Corvane" CORVANE_VERSION_TAG_W L"\"";
    const struct
    {
        const wchar_t* name;
        std::wstring text;
    } texts[] = {
        {L"DisplayName", SetupTitle},
        {L"UninstallString", commandLine},
        {L"DisplayVersion", CORVANE_VERSION_TAG_W},
        {L"Publisher", L"TOLVA"},
        {L"DisplayIcon", InstalledFile(L"Corvane.exe")},
        {L"HelpLink", CORVANE_HELP_URL_W},
        {L"URLInfoAbout", CORVANE_HELP_URL_W},
        {L"URLUpdateInfo", CORVANE_HELP_URL_W},
    };
    for (const auto& text : texts)
    {
        RegistryValue value = ReadRegistryValue(HKEY_LOCAL_MACHINE, UninstallKeyPath, text.name);
        EXPECT_EQ((DWORD)REG_SZ, value.type) << text.name;
        // The stored size counts the terminating null in two-byte characters: "TOLVA" takes (5 +
        // 1) * 2 = 12 bytes.
        EXPECT_EQ((text.text.size() + 1) * 2, value.data.size()) << text.name;
        EXPECT_EQ(text.text, RegistryText(value)) << text.name;
    }
    const struct
    {
        const wchar_t* name;
        DWORD number;
    } numbers[] = {{L"NoModify", 1}, {L"NoRepair", 1}, {L"EstimatedSize", installedBytes >> 10}};
    // EstimatedSize is in whole kilobytes, rounded down by the shift: 2047 bytes give 1.
    for (const auto& number : numbers)
    {
        RegistryValue value = ReadRegistryValue(HKEY_LOCAL_MACHINE, UninstallKeyPath, number.name);
        EXPECT_EQ((DWORD)REG_DWORD, value.type) << number.name;
        EXPECT_EQ(number.number, RegistryNumber(value)) << number.name;
    }
}

bool FoundUnder(const std::wstring& folder, const wchar_t* name)
{
    WIN32_FIND_DATAW found;
    // The prefix lifts the MAX_PATH limit for deep trees. Each level adds it anew, so `folder`
    // must be a full path that comes without it.
    OwnedFind search(FindFirstFileW((L"\\\\?\\" + folder + L"\\*").c_str(), &found));
    if (!search.IsHeld())
        return false;
    bool hit = false;
    do
    {
        if (wcscmp(found.cFileName, L".") == 0 || wcscmp(found.cFileName, L"..") == 0)
            continue;
        // The name is compared first and without regard to case, so a folder of that name counts
        // as a hit as well. The loop must end on a hit, since the next subfolder's result would
        // overwrite it.
        if (_wcsicmp(found.cFileName, name) == 0)
            hit = true;
        else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            hit = FoundUnder(folder + L"\\" + found.cFileName, name);
    } while (!hit && FindNextFileW(search.Get(), &found));
    return hit;
}
