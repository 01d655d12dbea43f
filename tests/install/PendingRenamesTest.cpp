// The restart's pending renames and deletes in the registry of this machine: which the
// setup takes out below the maker's folder (however a path is spelt), which the
// uninstaller withdraws, and that every other entry, and every value of an unexpected
// form, keeps its bytes. Then the install worker, which does so before it copies.
#include "InstallTestSupport.h"
#include "WorkerChecks.h"

#include "common/Common.h"
#include "harness/PendingValues.h"
#include "install/Install.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using pending::Bytes;
using pending::RawValue;
using pending::ValueNames;

RawValue ReadRaw(const wchar_t* name)
{
    return pending::Read(name);
}

void WriteRaw(const wchar_t* name, DWORD type, const std::vector<BYTE>& bytes)
{
    ASSERT_TRUE(pending::Write(name, type, bytes));
}

std::wstring ShortForm(const std::wstring& path)
{
    wchar_t out[MAX_PATH];
    DWORD length = GetShortPathNameW(path.c_str(), out, MAX_PATH);
    return length != 0 && length < MAX_PATH ? std::wstring(out, length) : L"";
}

class PendingRenames : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        pending::DeleteBoth();
        // A maker folder in a parent with a long name, so that there is a short one too.
        parent = FreshScratchFolder(L"Pending Programs Folder");
        folder = parent + L"\\TOLVA";
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), NULL));
        ASSERT_TRUE(CreateDirectoryW((folder + L"\\Product Folder").c_str(), NULL));
        ASSERT_TRUE(driver::WriteWholeFile(folder + L"\\Product Folder\\Corvane.exe", "x"));
        shortParent = ShortForm(parent);
    }
    void TearDown() override
    {
        pending::DeleteBoth();
    }
    std::wstring Nt(const std::wstring& path)
    {
        return L"\\??\\" + path;
    }
    std::wstring parent, folder, shortParent;
};

TEST_F(PendingRenames, EveryEntryBelowTheFolderGoesHoweverItIsSpeltAndEveryOtherStays)
{
    ASSERT_FALSE(shortParent.empty());
    ASSERT_NE(parent, shortParent) << "this file system gives the parent no short name";
    std::wstring lower = folder;
    CharLowerBuffW(&lower[0], static_cast<DWORD>(lower.size()));
    struct Entry
    {
        std::wstring source, destination;
        bool goes;
    };
    const std::vector<Entry> entries = {
        {Nt(parent + L"\\Other\\update.tmp"), L"", false},
        {Nt(folder + L"\\Product Folder\\Corvane.exe"), L"", true},
        {Nt(lower + L"\\product folder\\Uninst.exe"), L"", true},
        {Nt(shortParent + L"\\TOLVA\\Product Folder\\Readme.rtf"), L"", true},
        {Nt(parent + L"\\.\\TOLVA\\Product Folder"), L"", true},
        {Nt(parent + L"\\Other\\..\\TOLVA"), L"", true},
        {Nt(folder + L"\\"), L"", true},
        {Nt(folder + L"\\gone\\deeper\\file.dll"), L"", true},
        {Nt(folder + L"\\Product Folder\\new.exe"), L"!" + Nt(parent + L"\\Other\\x"), true},
        {Nt(parent + L"\\TOLVA2\\a.exe"), L"", false},
        {Nt(parent + L"\\TOLV"), L"", false},
        {Nt(parent + L"\\Other\\b.exe"), L"!" + Nt(folder + L"\\Product Folder\\Corvane.exe"),
         false},
        {Nt(parent), L"", false},
        {folder + L"\\Product Folder\\Corvane.exe", L"", false}, // no prefix: not a path here
        {L"\\??\\UNC\\server\\share\\TOLVA\\a", L"", false},
        {Nt(parent + L"\\Other\\\u00e9\u30c6.tmp"), L"", false},
    };
    std::vector<std::wstring> all, kept;
    for (const Entry& entry : entries)
    {
        all.push_back(entry.source);
        all.push_back(entry.destination);
        if (!entry.goes)
        {
            kept.push_back(entry.source);
            kept.push_back(entry.destination);
        }
    }
    // The same list in both values: both are looked at.
    for (const wchar_t* name : ValueNames)
        WriteRaw(name, REG_MULTI_SZ, Bytes(all));

    EXPECT_TRUE(TakeOutPendingRenamesBelow(folder.c_str()));

    for (const wchar_t* name : ValueNames)
    {
        SCOPED_TRACE(driver::Narrow(name));
        RawValue value = ReadRaw(name);
        ASSERT_EQ(ERROR_SUCCESS, value.status);
        EXPECT_EQ(static_cast<DWORD>(REG_MULTI_SZ), value.type);
        EXPECT_TRUE(Bytes(kept) == value.bytes)
            << value.bytes.size() << " bytes, expected " << Bytes(kept).size();
    }
    // A second pass finds nothing and changes nothing.
    EXPECT_TRUE(TakeOutPendingRenamesBelow(folder.c_str()));
    EXPECT_TRUE(Bytes(kept) == ReadRaw(ValueNames[0]).bytes);
}

TEST_F(PendingRenames, AValueOfOnlyTheFoldersEntriesIsDeletedAndNoValueIsNothingToDo)
{
    EXPECT_TRUE(TakeOutPendingRenamesBelow(folder.c_str())) << "no value at all";
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, ReadRaw(ValueNames[0]).status);
    WriteRaw(ValueNames[0], REG_MULTI_SZ,
             Bytes({Nt(folder + L"\\Product Folder\\Corvane.exe"), L"", Nt(folder), L""}));
    EXPECT_TRUE(TakeOutPendingRenamesBelow(folder.c_str()));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, ReadRaw(ValueNames[0]).status);
}

// Left as they are; the step fails only where such a value names a path in the folder.
TEST_F(PendingRenames, AValueOfAnUnexpectedFormKeepsItsBytes)
{
    const std::wstring ours = Nt(folder + L"\\Product Folder\\Corvane.exe");
    const std::wstring other = Nt(parent + L"\\Other\\update.tmp");
    std::vector<BYTE> oddSize = Bytes({other, L"", ours, L""});
    oddSize.pop_back();
    struct Form
    {
        const char* what;
        DWORD type;
        std::vector<BYTE> bytes;
        bool clean;
    };
    const Form forms[] = {
        {"a string, not a list", REG_SZ, Bytes({ours}, false), false},
        {"binary", REG_BINARY, Bytes({ours, L""}), false},
        {"binary naming nothing of ours", REG_BINARY, Bytes({other, L""}), true},
        {"an odd number of strings", REG_MULTI_SZ, Bytes({other, L"", ours}), false},
        {"an odd number, only others", REG_MULTI_SZ, Bytes({other, L"", other}), true},
        {"no final null", REG_MULTI_SZ, Bytes({other, L"", ours, L"x"}, false), false},
        {"an odd size in bytes", REG_MULTI_SZ, oddSize, false},
    };
    for (const Form& form : forms)
    {
        SCOPED_TRACE(form.what);
        WriteRaw(ValueNames[1], form.type, form.bytes);
        EXPECT_EQ(form.clean, TakeOutPendingRenamesBelow(folder.c_str()) != 0);
        RawValue value = ReadRaw(ValueNames[1]);
        EXPECT_EQ(ERROR_SUCCESS, value.status);
        EXPECT_EQ(form.type, value.type);
        EXPECT_TRUE(form.bytes == value.bytes);
    }
}

TEST_F(PendingRenames, AWithdrawalTakesOutTheLastDeleteOfThatPathOnly)
{
    const std::wstring file = folder + L"\\Product Folder\\Corvane.exe";
    const std::wstring other = parent + L"\\other.tmp";
    ASSERT_TRUE(driver::WriteWholeFile(other, "y"));
    // As the uninstaller schedules: through the system, twice, with another between.
    ASSERT_TRUE(MoveFileExW(file.c_str(), NULL, MOVEFILE_DELAY_UNTIL_REBOOT));
    ASSERT_TRUE(MoveFileExW(other.c_str(), NULL, MOVEFILE_DELAY_UNTIL_REBOOT));
    ASSERT_TRUE(MoveFileExW(file.c_str(), NULL, MOVEFILE_DELAY_UNTIL_REBOOT));
    RawValue scheduled = ReadRaw(ValueNames[0]);
    ASSERT_EQ(ERROR_SUCCESS, scheduled.status);
    const std::vector<BYTE> once = Bytes({Nt(file), L"", Nt(other), L""});
    ASSERT_TRUE(Bytes({Nt(file), L"", Nt(other), L"", Nt(file), L""}) == scheduled.bytes)
        << "the system writes its entries otherwise here";

    EXPECT_TRUE(WithdrawPendingDelete(file.c_str()));
    EXPECT_TRUE(once == ReadRaw(ValueNames[0]).bytes);
    // A path with no delete pending: nothing to withdraw, nothing changes; nor is a rename.
    WriteRaw(ValueNames[0], REG_MULTI_SZ, Bytes({Nt(file), L"!" + Nt(other), Nt(other), L""}));
    EXPECT_TRUE(WithdrawPendingDelete(file.c_str()));
    EXPECT_TRUE(Bytes({Nt(file), L"!" + Nt(other), Nt(other), L""}) ==
                ReadRaw(ValueNames[0]).bytes);
    // Where the first value has none, the second is looked at.
    WriteRaw(ValueNames[1], REG_MULTI_SZ, Bytes({Nt(other), L"", Nt(file), L""}));
    EXPECT_TRUE(WithdrawPendingDelete(file.c_str()));
    EXPECT_TRUE(Bytes({Nt(other), L""}) == ReadRaw(ValueNames[1]).bytes);
    // One that cannot be understood cannot be withdrawn from.
    WriteRaw(ValueNames[0], REG_MULTI_SZ, Bytes({Nt(file), L"", Nt(other)}));
    EXPECT_FALSE(WithdrawPendingDelete(file.c_str()));
    EXPECT_TRUE(Bytes({Nt(file), L"", Nt(other)}) == ReadRaw(ValueNames[0]).bytes);
}

// ---- The install worker takes them out before it copies ----

class InstallPending : public WorkerTest
{
  protected:
    void TearDown() override
    {
        pending::DeleteBoth();
    }
};

TEST_F(InstallPending, DeletesLeftBelowTheMakerFolderGoAndTheInstallationCompletes)
{
    const std::vector<std::wstring> other = {L"\\??\\C:\\other\\a.tmp", L""};
    std::vector<std::wstring> value = other;
    for (const wchar_t* name : PayloadFileNames)
        if (name != NULL)
        {
            value.push_back(L"\\??\\" + InstalledFile(name));
            value.push_back(L"");
        }
    value.push_back(L"\\??\\" + MakerFolderPath());
    value.push_back(L"");
    WriteRaw(ValueNames[0], REG_MULTI_SZ, Bytes(value));
    RunWorkerExpecting(WM_INSTALL_SUCCEEDED);
    ExpectCompleteInstallation(0, installedBytes);
    EXPECT_TRUE(Bytes(other) == ReadRaw(ValueNames[0]).bytes);
}

TEST_F(InstallPending, AnEntryThatCannotBeTakenOutStopsTheInstallationBeforeAnything)
{
    // An odd count: not a list to rewrite, and it names the product's file.
    const std::vector<BYTE> bytes =
        Bytes({L"\\??\\C:\\other\\a.tmp", L"", L"\\??\\" + InstalledFile(L"Uninst.exe")});
    WriteRaw(ValueNames[0], REG_MULTI_SZ, bytes);
    RunWorkerExpecting(WM_INSTALL_FAILED);
    EXPECT_FALSE(Exists(MakerFolderPath()));
    ExpectShortcuts(false, false);
    ExpectNoRegistryData();
    EXPECT_TRUE(bytes == ReadRaw(ValueNames[0]).bytes);
}

} // namespace
