// The installed uninstaller's hand-over, in this process: the copy goes into a fresh
// pinned folder created with the work folder's protection, is held for deletion without
// sharing writes, and is started with a command line that the copy itself accepts and
// a handle that lets it end this process. The system calls are watched through this
// program's imports; the start is refused, so nothing runs.
#include "uninstaller/Uninstaller.h"

#include "common/Owned.h"
#include "harness/ApiHook.h"
#include "Descriptors.h"
#include "FolderWatch.h"
#include "TestFiles.h"
#include "harness/Driver.h"

#include <gtest/gtest.h>

#include <string>
#include "corvane_identity.h"

namespace
{

struct Watched
{
    std::wstring folder;
    DescriptorView folderDescriptor;
    std::wstring heldForDeletion; // opened with FILE_FLAG_DELETE_ON_CLOSE
    DWORD heldShare = 0xFFFFFFFF;
    bool folderSwapped = false, copyReplaced = false;
    ACCESS_MASK handedAccess = 0;
    std::wstring application, commandLine, currentFolder;
    BOOL inheritHandles = FALSE;
    bool copyPresentAtStart = false;
    int acceptedByCopy = 0;
    int copyPhase = 0;
};
Watched watched;

decltype(&CreateFileW) originalCreateFileW = NULL;
decltype(&CreateProcessW) originalCreateProcessW = NULL;

// The access a handle grants (NtQueryObject, ObjectBasicInformation).
ACCESS_MASK GrantedAccess(HANDLE handle)
{
    typedef LONG(WINAPI * QueryObject)(HANDLE, int, void*, ULONG, ULONG*);
    QueryObject query = reinterpret_cast<QueryObject>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
    ULONG information[14] = {0}; // attributes, granted access, counts...
    if (query == NULL || query(handle, 0, information, sizeof(information), NULL) < 0)
        return 0;
    return information[1];
}

std::wstring FolderOf(const std::wstring& path)
{
    return path.substr(0, path.find_last_of(L'\\'));
}

HANDLE WINAPI WatchCreateFileW(LPCWSTR path, DWORD access, DWORD share,
                               LPSECURITY_ATTRIBUTES attributes, DWORD disposition, DWORD flags,
                               HANDLE templateFile)
{
    if (flags & FILE_FLAG_DELETE_ON_CLOSE)
    {
        watched.heldForDeletion = path;
        watched.heldShare = share;
    }
    return originalCreateFileW(path, access, share, attributes, disposition, flags, templateFile);
}

BOOL WINAPI RefuseCreateProcessW(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES,
                                 LPSECURITY_ATTRIBUTES, BOOL inheritHandles, DWORD, LPVOID,
                                 LPCWSTR currentFolder, LPSTARTUPINFOW, LPPROCESS_INFORMATION)
{
    watched.application = application != NULL ? application : L"";
    watched.commandLine = commandLine;
    watched.currentFolder = currentFolder != NULL ? currentFolder : L"";
    watched.inheritHandles = inheritHandles;
    watched.copyPresentAtStart = testfiles::Exists(watched.application);
    // What another process of the user would try at this moment.
    std::wstring folder = FolderOf(watched.application);
    watched.folderSwapped = MoveFileW(folder.c_str(), (folder + L".away").c_str()) != 0;
    watched.copyReplaced =
        MoveFileW(watched.application.c_str(), (watched.application + L".old").c_str()) != 0;
    OwnedHandle replacement(originalCreateFileW(
        watched.application.c_str(), GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING, 0, NULL));
    watched.copyReplaced = watched.copyReplaced || replacement.Get() != INVALID_HANDLE_VALUE;
    replacement.Reset(NULL);
    // What the copy would check, while the handle it names is still open.
    UninstallRequest request;
    watched.acceptedByCopy =
        CheckCommandLine(commandLine, watched.application.c_str(), L"C:\\Program Files", &request);
    watched.copyPhase = request.phase;
    watched.handedAccess = GrantedAccess(request.installedProcess);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

class UninstallHandOver : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        watched = Watched();
        temp = testfiles::NewFolder(L"temp");
        testfiles::SetTempFolder(temp);
        ASSERT_TRUE(StartWatchingFolderCreations());
        originalCreateFileW = reinterpret_cast<decltype(&CreateFileW)>(
            HookImport("kernel32.dll", "CreateFileW", reinterpret_cast<void*>(WatchCreateFileW)));
        originalCreateProcessW = reinterpret_cast<decltype(&CreateProcessW)>(HookImport(
            "kernel32.dll", "CreateProcessW", reinterpret_cast<void*>(RefuseCreateProcessW)));
        ASSERT_NE(nullptr, originalCreateFileW);
        ASSERT_NE(nullptr, originalCreateProcessW);
    }
    void TearDown() override
    {
        StopWatchingFolderCreations();
        HookImport("kernel32.dll", "CreateFileW", reinterpret_cast<void*>(originalCreateFileW));
        HookImport("kernel32.dll", "CreateProcessW",
                   reinterpret_cast<void*>(originalCreateProcessW));
    }
    std::wstring temp;
};

TEST_F(UninstallHandOver, TheCopyIsMadePinnedHeldAndStartedWithTheFieldsAndTheRightToEndUs)
{
    ASSERT_NE(0, ProcessRunsElevated()) << "Wine gives programs an elevated token";
    wchar_t self[PATH_CHARS];
    ASSERT_NE(0u, GetModuleFileNameW(NULL, self, PATH_CHARS));
    UninstallRequest request;
    ZeroMemory(&request, sizeof(request));
    request.phase = InstalledPhase;
    CopyBounded(request.title, TITLE_CHARS, L"Corvane " CORVANE_VERSION_TAG_W);

    RemovalResult result;
    ZeroMemory(&result, sizeof(result));
    result.copyExitCode = 12345;
    EXPECT_EQ(0, HandOverToCopy(&request, self, &result)) << "the start was refused";
    EXPECT_EQ(OutcomeRemoval, result.outcome) << "no result without a copy";
    EXPECT_EQ(12345u, result.copyExitCode) << "no result without a copy";

    // A fresh folder of a random name in the Windows folder's Temp, never in the user's
    // TEMP, created with the protection and held without delete sharing.
    std::wstring place = testfiles::ProgramTempFolder();
    ASSERT_FALSE(FolderCreations().empty());
    const FolderCreation& made = FolderCreations().back();
    watched.folder = made.path;
    ASSERT_TRUE(driver::IsRandomFolderName(watched.folder, place, L"cvu"))
        << driver::Narrow(watched.folder);
    ExpectProtected(made.descriptor, true);
    EXPECT_EQ(0u, made.share & FILE_SHARE_DELETE);
    // The copy, in it under the uninstaller's name, held for deletion before its start.
    std::wstring copy = watched.folder + L"\\Uninst.exe";
    EXPECT_EQ(copy, watched.application);
    EXPECT_EQ(copy, watched.heldForDeletion);
    EXPECT_EQ(0u, watched.heldShare & (FILE_SHARE_WRITE | FILE_SHARE_DELETE));
    EXPECT_TRUE(watched.copyPresentAtStart);
    // Neither it nor its folder could be swapped meanwhile.
    EXPECT_FALSE(watched.folderSwapped);
    EXPECT_FALSE(watched.copyReplaced);
    EXPECT_TRUE(watched.inheritHandles) << "the copy inherits the handle it ends us with";
    wchar_t system[MAX_PATH];
    ASSERT_NE(0u, GetSystemDirectoryW(system, MAX_PATH));
    EXPECT_EQ(std::wstring(system), watched.currentFolder);
    std::wstring fields =
        L"\"" + copy +
        L"\" \"TOLVA_Corvane" CORVANE_VERSION_TAG_W L"\" \"Corvane " CORVANE_VERSION_TAG_W L"\" "
        L"\"Corvane" CORVANE_VERSION_TAG_W L"\" /handover=";
    EXPECT_EQ(fields, watched.commandLine.substr(0, fields.size()));
    EXPECT_NE(0, watched.acceptedByCopy) << driver::Narrow(watched.commandLine);
    EXPECT_EQ(CopyPhase, watched.copyPhase);
    const ACCESS_MASK needed = SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE;
    EXPECT_EQ(needed, watched.handedAccess & needed);

    // Refused, it leaves nothing behind.
    EXPECT_TRUE(driver::ListFolder(temp).empty());
    EXPECT_FALSE(testfiles::Exists(watched.folder));
    EXPECT_FALSE(testfiles::Exists(watched.folder + L".away"));
}

} // namespace
