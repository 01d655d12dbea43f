// The uninstaller's shortcut reader over links this Wine machine's shell link object
// writes: the setup's own shortcut, written by the setup's CreateShortcut, reads back as
// its target (a Wine that writes links differently shows here); links without a local
// path, and files too large, are no shortcut of the setup's; no shell object is asked.
#include "uninstaller/Uninstaller.h"

#include "common/Owned.h"
#include "install/Install.h"

#include "harness/ApiHook.h"
#include "TestFiles.h"
#include "harness/Driver.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>

#include <string>

namespace
{

const wchar_t Title[] = L"Corvane " CORVANE_VERSION_TAG_W;

class ShortcutTarget : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        folder = testfiles::NewFolder(L"shortcut target");
        linkPath = folder + L"\\" + Title + L".lnk";
    }
    // The target the uninstaller reads from the shortcut at `linkPath`; "<refused>"
    // when the file cannot be held, "<none>" when the reader finds no target.
    std::wstring Read()
    {
        HeldFile held;
        if (OpenHeldFile(linkPath.c_str(), 0, &held) != HeldFileOpened)
            return L"<refused>";
        wchar_t target[PATH_CHARS];
        target[0] = L'x';
        int found = ReadShortcutTarget(held.file.Get(), target);
        CloseHeldFile(&held);
        if (!found)
            return target[0] == L'\0' ? L"<none>" : L"<none, but not emptied>";
        return target;
    }
    std::wstring folder, linkPath;
};

// The path of the setup's product in an install folder under `programFiles`.
std::wstring ProductPath(const std::wstring& programFiles)
{
    wchar_t install[PATH_CHARS];
    if (!ComposeInstallFolder(install, programFiles.c_str()))
        return std::wstring();
    return std::wstring(install) + L"\\" + PayloadFileNames[PAYLOAD_PRODUCT_EXE];
}

bool MakeFile(const std::wstring& path)
{
    for (size_t i = path.find(L'\\', 3); i != std::wstring::npos; i = path.find(L'\\', i + 1))
        CreateDirectoryW(path.substr(0, i).c_str(), NULL);
    return driver::WriteWholeFile(path, "MZ");
}

// A folder name this machine's ANSI code page holds beyond ASCII, as the link object
// stores the path in it; empty where no such name is known here.
std::wstring AnsiName()
{
    switch (GetACP())
    {
    case 1252:
        return L"Corvan\u00E9";
    case 932:
        return L"\u88FD\u54C1";
    default:
        return std::wstring();
    }
}

TEST_F(ShortcutTarget, TheSetupsShortcutReadsBackAsItsTarget)
{
    wchar_t programFiles[PATH_CHARS];
    ASSERT_TRUE(SHGetSpecialFolderPathW(NULL, programFiles, CSIDL_PROGRAM_FILES, FALSE));
    std::wstring scratch = testfiles::NewFolder(L"Program Files");
    std::wstring ansi = AnsiName();
    struct Case
    {
        const char* name;
        std::wstring target;
        bool exists;
    };
    const Case cases[] = {
        {"the installed product", ProductPath(programFiles), true},
        {"the product where nothing is installed", ProductPath(scratch), false},
        {"a folder named in the ANSI code page", scratch + L"\\" + ansi + L"\\Corvane.exe", true},
    };
    for (const Case& c : cases)
    {
        if (c.name == cases[2].name && ansi.empty())
        {
            ADD_FAILURE() << "no name beyond ASCII known for code page " << GetACP();
            continue;
        }
        ASSERT_FALSE(c.target.empty()) << c.name;
        if (c.exists)
        {
            ASSERT_TRUE(MakeFile(c.target)) << c.name;
        }
        DeleteFileW(linkPath.c_str());
        ASSERT_NE(0, CreateShortcut(linkPath.c_str(), c.target.c_str())) << c.name;
        EXPECT_EQ(c.target, Read()) << c.name;
    }
}

// Links the setup never writes, each through the shell link object as a user's program
// would, or as bytes.
TEST_F(ShortcutTarget, LinksWithoutALocalPathAndLargeFilesAreNoTarget)
{
    // A link that holds only the item-ID list of My Computer.
    {
        ComApartment apartment;
        ComPtr<IShellLinkW> link;
        ComPtr<IPersistFile> persist;
        LPITEMIDLIST items = NULL;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER,
                                         IID_IShellLinkW, (void**)link.Receive()));
        ASSERT_EQ(S_OK, SHGetSpecialFolderLocation(NULL, CSIDL_DRIVES, &items));
        OwnedTaskMemory heldItems(items);
        HRESULT set = link.Get()->SetIDList(items);
        heldItems.Reset(NULL);
        ASSERT_EQ(S_OK, set);
        ASSERT_EQ(S_OK, link.Get()->QueryInterface(IID_IPersistFile, (void**)persist.Receive()));
        ASSERT_EQ(S_OK, persist.Get()->Save(linkPath.c_str(), TRUE));
    }
    EXPECT_EQ(L"<none>", Read()) << "item-ID list only";

    // The setup's own shortcut, then padded past 64 KiB (extra data the format allows).
    std::wstring target = folder + L"\\Corvane.exe";
    ASSERT_TRUE(MakeFile(target));
    DeleteFileW(linkPath.c_str());
    ASSERT_NE(0, CreateShortcut(linkPath.c_str(), target.c_str()));
    ASSERT_EQ(target, Read());
    std::string bytes;
    ASSERT_TRUE(driver::ReadWholeFile(linkPath, bytes));
    ASSERT_TRUE(driver::WriteWholeFile(linkPath, bytes + std::string(64 * 1024, '\0')));
    // Opened directly: the reader keeps its own limit, whatever the holder allows.
    {
        OwnedHandle large(CreateFileW(linkPath.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL,
                                      OPEN_EXISTING, 0, NULL));
        ASSERT_TRUE(large.IsHeld());
        wchar_t read[PATH_CHARS];
        EXPECT_EQ(0, ReadShortcutTarget(large.Get(), read)) << "over 64 KiB";
        EXPECT_EQ(L'\0', read[0]);
    }
    ASSERT_TRUE(driver::WriteWholeFile(linkPath, bytes.substr(0, 64)));
    EXPECT_EQ(L"<none>", Read()) << "cut short";
    ASSERT_TRUE(driver::WriteWholeFile(linkPath, std::string()));
    EXPECT_EQ(L"<none>", Read()) << "empty";
}

// The handle may have been read or moved before: the whole file is read from its start.
TEST_F(ShortcutTarget, ReadsFromTheFilesStartWhereverTheHandleIs)
{
    std::wstring target = folder + L"\\Corvane.exe";
    ASSERT_TRUE(MakeFile(target));
    ASSERT_NE(0, CreateShortcut(linkPath.c_str(), target.c_str()));
    HeldFile held;
    ASSERT_EQ(HeldFileOpened, OpenHeldFile(linkPath.c_str(), 0, &held));
    ASSERT_NE(INVALID_SET_FILE_POINTER, SetFilePointer(held.file.Get(), 100, NULL, FILE_BEGIN));
    wchar_t read[PATH_CHARS];
    EXPECT_NE(0, ReadShortcutTarget(held.file.Get(), read));
    EXPECT_EQ(target, std::wstring(read));
    CloseHeldFile(&held);
}

int coCalls = 0;
decltype(&CoCreateInstance) originalCoCreateInstance = NULL;
decltype(&CoInitialize) originalCoInitialize = NULL;

HRESULT WINAPI CountedCoCreateInstance(REFCLSID type, LPUNKNOWN outer, DWORD context, REFIID id,
                                       LPVOID* object)
{
    ++coCalls;
    return originalCoCreateInstance(type, outer, context, id, object);
}

HRESULT WINAPI CountedCoInitialize(LPVOID reserved)
{
    ++coCalls;
    return originalCoInitialize(reserved);
}

// The bytes are the user's: the elevated reader hands them to no shell object.
TEST_F(ShortcutTarget, AsksNoShellObject)
{
    std::wstring target = folder + L"\\Corvane.exe";
    ASSERT_TRUE(MakeFile(target));
    ASSERT_NE(0, CreateShortcut(linkPath.c_str(), target.c_str()));
    originalCoCreateInstance = reinterpret_cast<decltype(&CoCreateInstance)>(HookImport(
        "ole32.dll", "CoCreateInstance", reinterpret_cast<void*>(CountedCoCreateInstance)));
    originalCoInitialize = reinterpret_cast<decltype(&CoInitialize)>(
        HookImport("ole32.dll", "CoInitialize", reinterpret_cast<void*>(CountedCoInitialize)));
    ASSERT_NE(nullptr, originalCoCreateInstance);
    ASSERT_NE(nullptr, originalCoInitialize);
    coCalls = 0;
    std::wstring read = Read();
    int calls = coCalls;
    HookImport("ole32.dll", "CoCreateInstance", reinterpret_cast<void*>(originalCoCreateInstance));
    HookImport("ole32.dll", "CoInitialize", reinterpret_cast<void*>(originalCoInitialize));
    EXPECT_EQ(target, read);
    EXPECT_EQ(0, calls);
}

} // namespace
