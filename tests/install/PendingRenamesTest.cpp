// The restart's pending renames and deletes in the registry of this machine: which the
// setup takes out (what the restart would do to the install folder, however a path is
// spelt, and a delete of the maker's folder), which the uninstaller withdraws, and that
// every other entry (the maker's other products and versions), the padding after the list
// and every value of an unexpected form keep their bytes. Then the install worker, which
// does so before it copies, also over many thousand entries of other programs.
#include "InstallTestSupport.h"
#include "WorkerChecks.h"

#include "common/Common.h"
#include "harness/PendingValues.h"
#include "install/Install.h"

#include <gtest/gtest.h>

#include <algorithm>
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
        // Folders with long names, so that there are short ones too; two versions of the
        // product whose short names differ only in their number.
        parent = FreshScratchFolder(L"Pending Programs Folder");
        maker = parent + L"\\TOLVA";
        folder = maker + L"\\Product Folder 1";
        otherVersion = maker + L"\\Product Folder 2";
        for (const std::wstring& made :
             {maker, folder, otherVersion, maker + L"\\OtherTool", parent + L"\\Other"})
            ASSERT_TRUE(CreateDirectoryW(made.c_str(), NULL));
        ASSERT_TRUE(driver::WriteWholeFile(folder + L"\\Corvane.exe", "x"));
        shortParent = ShortForm(parent);
        shortFolder = ShortForm(folder);
        shortOtherVersion = ShortForm(otherVersion);
    }
    void TearDown() override
    {
        pending::DeleteBoth();
    }
    std::wstring Nt(const std::wstring& path)
    {
        return L"\\??\\" + path;
    }
    int TakeOut()
    {
        return TakeOutPendingRenamesOf(folder.c_str(), maker.c_str());
    }
    std::wstring parent, maker, folder, otherVersion, shortParent, shortFolder, shortOtherVersion;
};

TEST_F(PendingRenames, WhatTheRestartWouldDoToTheFolderGoesHoweverItIsSpeltAndEveryOtherStays)
{
    ASSERT_FALSE(shortParent.empty());
    ASSERT_NE(parent, shortParent) << "this file system gives the parent no short name";
    ASSERT_NE(shortFolder, shortOtherVersion);
    std::wstring lower = folder;
    CharLowerBuffW(&lower[0], static_cast<DWORD>(lower.size()));
    const std::wstring exe = folder + L"\\Corvane.exe";
    struct Entry
    {
        std::wstring source, destination;
        bool goes;
    };
    const std::vector<Entry> entries = {
        {Nt(parent + L"\\Other\\update.tmp"), L"", false},
        {Nt(exe), L"", true},
        {Nt(lower + L"\\uninst.exe"), L"", true},
        {Nt(shortParent + L"\\TOLVA\\Product Folder 1\\Readme.rtf"), L"", true},
        {Nt(shortFolder + L"\\Default.lng"), L"", true},
        {Nt(parent + L"\\.\\TOLVA\\Product Folder 1"), L"", true},
        {Nt(parent + L"\\Other\\..\\TOLVA\\Product Folder 1\\a"), L"", true},
        {Nt(folder + L"\\"), L"", true},
        {Nt(folder + L"\\gone\\deeper\\file.dll"), L"", true},
        {Nt(folder + L"\\new.exe"), L"!" + Nt(parent + L"\\Other\\x"), true},
        // A stale file put over the installed one at the restart.
        {Nt(L"C:\\windows\\Temp\\stale.exe"), L"!" + Nt(exe), true},
        {Nt(parent + L"\\Other\\b.exe"), Nt(shortFolder + L"\\b.exe"), true},
        // The maker's folder: its delete goes, anything else of it stays.
        {Nt(maker), L"", true},
        {Nt(shortParent + L"\\tolva\\"), L"", true},
        {Nt(maker), L"!" + Nt(parent + L"\\Other\\moved"), false},
        {Nt(maker + L"\\OtherTool\\new.exe"), L"!" + Nt(maker + L"\\OtherTool\\tool.exe"), false},
        {Nt(maker + L"\\OtherTool"), L"", false},
        {Nt(otherVersion + L"\\Corvane.exe"), L"", false},
        {Nt(shortOtherVersion + L"\\Uninst.exe"), L"", false},
        {Nt(parent + L"\\Other\\c.exe"), L"!" + Nt(otherVersion + L"\\Corvane.exe"), false},
        {Nt(folder + L"0\\a.exe"), L"", false},
        {Nt(maker + L"2\\a.exe"), L"", false},
        {Nt(parent), L"", false},
        {exe, L"", false}, // no prefix: not a path here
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
    // Both values are looked at; the second with a null too many, which stays.
    const std::vector<BYTE> padding(2, 0);
    std::vector<BYTE> padded = Bytes(all);
    padded.insert(padded.end(), padding.begin(), padding.end());
    std::vector<BYTE> keptPadded = Bytes(kept);
    keptPadded.insert(keptPadded.end(), padding.begin(), padding.end());
    WriteRaw(ValueNames[0], REG_MULTI_SZ, Bytes(all));
    WriteRaw(ValueNames[1], REG_MULTI_SZ, padded);

    EXPECT_TRUE(TakeOut());

    const std::vector<BYTE> expected[2] = {Bytes(kept), keptPadded};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(driver::Narrow(ValueNames[i]));
        RawValue value = ReadRaw(ValueNames[i]);
        ASSERT_EQ(ERROR_SUCCESS, value.status);
        EXPECT_EQ(static_cast<DWORD>(REG_MULTI_SZ), value.type);
        EXPECT_TRUE(expected[i] == value.bytes)
            << value.bytes.size() << " bytes, expected " << expected[i].size();
    }
    // A second pass finds nothing and changes nothing.
    EXPECT_TRUE(TakeOut());
    EXPECT_TRUE(Bytes(kept) == ReadRaw(ValueNames[0]).bytes);
    EXPECT_TRUE(keptPadded == ReadRaw(ValueNames[1]).bytes);
}

TEST_F(PendingRenames, AValueOfOnlyTheProductsEntriesIsDeletedAndNoValueIsNothingToDo)
{
    EXPECT_TRUE(TakeOut()) << "no value at all";
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, ReadRaw(ValueNames[0]).status);
    std::vector<BYTE> bytes = Bytes({Nt(folder + L"\\Corvane.exe"), L"", Nt(maker), L""});
    bytes.insert(bytes.end(), 6, 0); // padding alone is nothing to keep
    WriteRaw(ValueNames[0], REG_MULTI_SZ, bytes);
    EXPECT_TRUE(TakeOut());
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, ReadRaw(ValueNames[0]).status);
}

// Before the install folder is made, its short name is not known yet: an entry by a short
// name that nothing has now may become ours, and goes; one by the other version's stays.
TEST_F(PendingRenames, BeforeTheFolderIsMadeAShortNameNothingHasYetGoes)
{
    const std::wstring unmade = maker + L"\\Product Folder 3";
    ASSERT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(unmade.c_str()));
    const std::wstring shortMaker = ShortForm(maker);
    ASSERT_FALSE(shortMaker.empty());
    const std::vector<std::wstring> kept = {Nt(shortOtherVersion + L"\\Corvane.exe"), L"",
                                            Nt(shortMaker + L"\\PRODUC~9.x\\..\\a"), L""};
    std::vector<std::wstring> all = kept;
    all.insert(all.end(), {Nt(shortMaker + L"\\PRODUC~9\\Corvane.exe"), L"",
                           Nt(L"C:\\windows\\Temp\\stale.exe"), L"!" + Nt(maker + L"\\PRODUC~9")});
    WriteRaw(ValueNames[0], REG_MULTI_SZ, Bytes(all));
    EXPECT_TRUE(TakeOutPendingRenamesOf(unmade.c_str(), maker.c_str()));
    EXPECT_TRUE(Bytes(kept) == ReadRaw(ValueNames[0]).bytes);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(unmade.c_str()));
}

// A value far beyond 4 MiB of other programs' entries (below the parent, so that they
// share every level with the folder but two) costs no refusal.
TEST_F(PendingRenames, ALargeValueIsFilteredAndOnlyOursGoes)
{
    std::vector<std::wstring> others;
    const std::wstring name(220, L'n');
    size_t bytes = 0;
    for (int i = 0; bytes <= 5u * 1024u * 1024u; ++i)
    {
        others.push_back(Nt(parent + L"\\Other\\" + name + std::to_wstring(i)));
        others.push_back(L"");
        bytes += (others[others.size() - 2].size() + 2) * 2;
    }
    std::vector<std::wstring> all = others;
    all.insert(all.begin() + others.size() / 4 * 2,
               {Nt(L"C:\\windows\\Temp\\stale.exe"), L"!" + Nt(folder + L"\\Corvane.exe")});
    WriteRaw(ValueNames[1], REG_MULTI_SZ, Bytes(all));
    EXPECT_TRUE(TakeOut());
    RawValue value = ReadRaw(ValueNames[1]);
    EXPECT_EQ(ERROR_SUCCESS, value.status);
    EXPECT_TRUE(Bytes(others) == value.bytes) << value.bytes.size() << " bytes";
}

// Left as they are; the step fails only where such a value names a path of ours.
TEST_F(PendingRenames, AValueOfAnUnexpectedFormKeepsItsBytes)
{
    const std::wstring ours = Nt(folder + L"\\Corvane.exe");
    const std::wstring other = Nt(parent + L"\\Other\\update.tmp");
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
        {"binary naming ours as a destination", REG_BINARY, Bytes({other, L"!" + ours}), false},
        {"binary naming nothing of ours", REG_BINARY, Bytes({other, L""}), true},
        {"ours in a pair the value ends inside", REG_MULTI_SZ, Bytes({other, L"", ours}, false),
         false},
        {"others' pair the value ends inside", REG_MULTI_SZ, Bytes({other, L"", other}, false),
         true},
    };
    for (const Form& form : forms)
    {
        SCOPED_TRACE(form.what);
        WriteRaw(ValueNames[1], form.type, form.bytes);
        EXPECT_EQ(form.clean, TakeOut() != 0);
        RawValue value = ReadRaw(ValueNames[1]);
        EXPECT_EQ(ERROR_SUCCESS, value.status);
        EXPECT_EQ(form.type, value.type);
        EXPECT_TRUE(form.bytes == value.bytes);
    }
    // Read as the system reads them: pairs up to the end, the final null missing or being
    // the last delete's destination, or an odd byte after them, which stays.
    std::vector<BYTE> oddSize = Bytes({other, L"", ours, L""});
    oddSize.pop_back();
    std::vector<BYTE> keptOdd = Bytes({other, L""}, false);
    keptOdd.push_back(0);
    // A pair after the list's end (MoveFileExW adds there after a null too many) is read
    // as well; the nulls before it stay.
    struct Read
    {
        const char* what;
        DWORD type;
        std::vector<BYTE> bytes, kept;
    };
    const Read read[] = {
        {"an odd number of strings", REG_MULTI_SZ, Bytes({other, L"", ours}),
         Bytes({other, L""}, false)},
        {"no final null", REG_MULTI_SZ, Bytes({other, L"", ours, L"x"}, false),
         Bytes({other, L""}, false)},
        {"ours after an empty source", REG_MULTI_SZ, Bytes({other, L"", L"", L"", ours, L""}),
         Bytes({other, L"", L"", L""})},
    };
    for (const Read& form : read)
    {
        SCOPED_TRACE(form.what);
        WriteRaw(ValueNames[1], form.type, form.bytes);
        EXPECT_TRUE(TakeOut());
        EXPECT_TRUE(form.kept == ReadRaw(ValueNames[1]).bytes);
    }
    WriteRaw(ValueNames[1], REG_MULTI_SZ, oddSize);
    EXPECT_TRUE(TakeOut());
    EXPECT_TRUE(keptOdd == ReadRaw(ValueNames[1]).bytes);
}

TEST_F(PendingRenames, AWithdrawalTakesOutTheLastDeleteOfThatPathOnly)
{
    const std::wstring file = folder + L"\\Corvane.exe";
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
    // A null too many after the list, as other programs leave it, is no obstacle and stays.
    std::vector<BYTE> padded = Bytes({Nt(other), L"", Nt(file), L""});
    padded.insert(padded.end(), 2, 0);
    WriteRaw(ValueNames[0], REG_MULTI_SZ, padded);
    EXPECT_TRUE(WithdrawPendingDelete(file.c_str()));
    std::vector<BYTE> keptPadded = Bytes({Nt(other), L""});
    keptPadded.insert(keptPadded.end(), 2, 0);
    EXPECT_TRUE(keptPadded == ReadRaw(ValueNames[0]).bytes);
    // The system's own next entry lands after that null, and is withdrawn from there.
    ASSERT_TRUE(MoveFileExW(file.c_str(), NULL, MOVEFILE_DELAY_UNTIL_REBOOT));
    EXPECT_TRUE(WithdrawPendingDelete(file.c_str()));
    EXPECT_TRUE(keptPadded == ReadRaw(ValueNames[0]).bytes);
    // One that cannot be understood cannot be withdrawn from.
    const std::vector<BYTE> endsInside = Bytes({Nt(other), L"", Nt(file)}, false);
    WriteRaw(ValueNames[0], REG_MULTI_SZ, endsInside);
    EXPECT_FALSE(WithdrawPendingDelete(file.c_str()));
    EXPECT_TRUE(endsInside == ReadRaw(ValueNames[0]).bytes);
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

// Twenty thousand entries of other programs in each value, once minutes of long forms,
// cost the installation no noticeable time; among them a stale file that would replace
// the installed Corvane.exe at the restart, which goes.
TEST_F(InstallPending, ManyOtherEntriesStayAndAStaleReplaceOfTheProductGoes)
{
    std::vector<std::wstring> others;
    for (int i = 0; i < 20000; ++i)
    {
        others.push_back(L"\\??\\C:\\windows\\Temp\\update" + std::to_wstring(i) + L".tmp");
        others.push_back(i % 2 ? L"" : L"!\\??\\C:\\Program Files\\Other" + std::to_wstring(i));
    }
    std::vector<std::wstring> value = others;
    value.insert(value.begin() + 20000, {L"\\??\\C:\\windows\\Temp\\stale.exe",
                                         L"!\\??\\" + InstalledFile(L"Corvane.exe")});
    for (const wchar_t* name : ValueNames)
        WriteRaw(name, REG_MULTI_SZ, Bytes(value));
    RunWorkerExpecting(WM_INSTALL_SUCCEEDED);
    ExpectCompleteInstallation(0, installedBytes);
    for (const wchar_t* name : ValueNames)
        EXPECT_TRUE(Bytes(others) == ReadRaw(name).bytes) << driver::Narrow(name);
}

TEST_F(InstallPending, AnEntryThatCannotBeTakenOutStopsTheInstallationBeforeAnything)
{
    // The value ends inside the product's pair: not a list to rewrite.
    const std::vector<BYTE> bytes =
        Bytes({L"\\??\\C:\\other\\a.tmp", L"", L"\\??\\" + InstalledFile(L"Uninst.exe")}, false);
    WriteRaw(ValueNames[0], REG_MULTI_SZ, bytes);
    RunWorkerExpecting(WM_INSTALL_FAILED);
    EXPECT_FALSE(Exists(MakerFolderPath()));
    ExpectShortcuts(false, false);
    ExpectNoRegistryData();
    EXPECT_TRUE(bytes == ReadRaw(ValueNames[0]).bytes);
}

} // namespace
