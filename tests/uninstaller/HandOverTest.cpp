// The installed uninstaller's hand-over, in this process: the copy goes into a fresh
// folder in TEMP created with the work folder's protection, is held for deletion, and
// is started with a command line that the copy itself accepts. The system calls are
// watched through this program's imports; the start is refused, so nothing runs.
#include "uninstaller/Uninstaller.h"

#include "ApiHook.h"
#include "Descriptors.h"
#include "TestFiles.h"
#include "harness/Driver.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct Watched
{
    std::wstring folder;
    DescriptorView folderDescriptor;
    std::wstring heldForDeletion; // opened with FILE_FLAG_DELETE_ON_CLOSE
    std::wstring application, commandLine, currentFolder;
    BOOL inheritHandles = FALSE;
    bool copyPresentAtStart = false;
    int acceptedByCopy = 0;
    int copyPhase = 0;
};
Watched watched;

decltype(&CreateDirectoryW) originalCreateDirectoryW = NULL;
decltype(&CreateFileW) originalCreateFileW = NULL;
decltype(&CreateProcessW) originalCreateProcessW = NULL;

BOOL WINAPI WatchCreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES attributes)
{
    watched.folder = path;
    watched.folderDescriptor = ReadDescriptor(attributes);
    return originalCreateDirectoryW(path, attributes);
}

HANDLE WINAPI WatchCreateFileW(LPCWSTR path, DWORD access, DWORD share,
                               LPSECURITY_ATTRIBUTES attributes, DWORD disposition, DWORD flags,
                               HANDLE templateFile)
{
    if (flags & FILE_FLAG_DELETE_ON_CLOSE)
        watched.heldForDeletion = path;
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
    // What the copy would check, while the handle it names is still open.
    UninstallRequest request;
    watched.acceptedByCopy =
        CheckCommandLine(commandLine, watched.application.c_str(), L"C:\\Program Files", &request);
    watched.copyPhase = request.phase;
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
        originalCreateDirectoryW = reinterpret_cast<decltype(&CreateDirectoryW)>(HookImport(
            "kernel32.dll", "CreateDirectoryW", reinterpret_cast<void*>(WatchCreateDirectoryW)));
        originalCreateFileW = reinterpret_cast<decltype(&CreateFileW)>(
            HookImport("kernel32.dll", "CreateFileW", reinterpret_cast<void*>(WatchCreateFileW)));
        originalCreateProcessW = reinterpret_cast<decltype(&CreateProcessW)>(HookImport(
            "kernel32.dll", "CreateProcessW", reinterpret_cast<void*>(RefuseCreateProcessW)));
        ASSERT_NE(nullptr, originalCreateDirectoryW);
        ASSERT_NE(nullptr, originalCreateFileW);
        ASSERT_NE(nullptr, originalCreateProcessW);
    }
    void TearDown() override
    {
        HookImport("kernel32.dll", "CreateDirectoryW",
                   reinterpret_cast<void*>(originalCreateDirectoryW));
        HookImport("kernel32.dll", "CreateFileW", reinterpret_cast<void*>(originalCreateFileW));
        HookImport("kernel32.dll", "CreateProcessW",
                   reinterpret_cast<void*>(originalCreateProcessW));
    }
    std::wstring temp;
};

TEST_F(UninstallHandOver, TheCopyIsMadeProtectedHeldForDeletionAndStartedWithTheFields)
{
    ASSERT_NE(0, ProcessRunsElevated()) << "Wine gives programs an elevated token";
    wchar_t self[PATH_CHARS];
    ASSERT_NE(0u, GetModuleFileNameW(NULL, self, PATH_CHARS));
    UninstallRequest request;
    ZeroMemory(&request, sizeof(request));
    request.phase = InstalledPhase;
    CopyBounded(request.title, TITLE_CHARS, L"Corvane Ver.1.0.0");

    EXPECT_EQ(0, HandOverToCopy(&request, self)) << "the start was refused";

    // A fresh folder named by the system in TEMP, created with the protection.
    ASSERT_EQ(0, _wcsnicmp(watched.folder.c_str(), (temp + L"\\cvu").c_str(), temp.size() + 4))
        << driver::Narrow(watched.folder);
    ExpectProtected(watched.folderDescriptor, true);
    // The copy, in it under the uninstaller's name, held for deletion before its start.
    std::wstring copy = watched.folder + L"\\Uninst.exe";
    EXPECT_EQ(copy, watched.application);
    EXPECT_EQ(copy, watched.heldForDeletion);
    EXPECT_TRUE(watched.copyPresentAtStart);
    EXPECT_TRUE(watched.inheritHandles) << "the copy inherits the handle it waits on";
    EXPECT_EQ(temp + L"\\", watched.currentFolder);
    std::wstring fields = L"\"" + copy +
                          L"\" \"TOLVA_CorvaneVer.1.0.0\" \"Corvane Ver.1.0.0\" "
                          L"\"CorvaneVer.1.0.0\" /handover=";
    EXPECT_EQ(fields, watched.commandLine.substr(0, fields.size()));
    EXPECT_NE(0, watched.acceptedByCopy) << driver::Narrow(watched.commandLine);
    EXPECT_EQ(CopyPhase, watched.copyPhase);

    // Refused, it leaves nothing behind in TEMP.
    EXPECT_TRUE(driver::ListFolder(temp).empty());
}

} // namespace
