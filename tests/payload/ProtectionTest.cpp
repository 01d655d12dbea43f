// tests/payload/ProtectionTest.cpp: an elevated setup creates its work folder and the
// decoder's temporary file with a descriptor that lets only Administrators and SYSTEM
// write, given in the creating call itself. The calls are watched through this
// program's imports (the folder's NtCreateFile through GetProcAddress) and their
// descriptors read back as they are handed over (Wine keeps no descriptors on files
// to read back later).
#include <gtest/gtest.h>

#include <aclapi.h>

#include <algorithm>
#include <utility>

#include "common/Owned.h"
#include "harness/ApiHook.h"
#include "Descriptors.h"
#include "FolderWatch.h"
#include "LzmaFixture.h"
#include "TestFiles.h"
#include "harness/Driver.h"
#include "payload/Payload.h"
#include "common/Common.h"
#include "startup/SetupState.h"

namespace
{

struct Creation
{
    std::wstring path;
    DWORD disposition;
    DescriptorView descriptor;
};

std::vector<Creation> creations;
std::vector<UINT> tempNameNumbers;

decltype(&CreateFileW) originalCreateFileW = NULL;
decltype(&CreateDirectoryW) originalCreateDirectoryW = NULL;
decltype(&GetTempFileNameW) originalGetTempFileNameW = NULL;

// The identity (volume and file index) of every decoder's file ("CVN…") created new.
std::vector<std::pair<DWORD, ULONGLONG>> createdNew;

std::pair<DWORD, ULONGLONG> Identity(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info))
        return {0, 0};
    return {info.dwVolumeSerialNumber,
            (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

HANDLE WINAPI WatchCreateFileW(LPCWSTR path, DWORD access, DWORD share,
                               LPSECURITY_ATTRIBUTES attributes, DWORD disposition, DWORD flags,
                               HANDLE templateFile)
{
    creations.push_back({path, disposition, ReadDescriptor(attributes)});
    HANDLE file =
        originalCreateFileW(path, access, share, attributes, disposition, flags, templateFile);
    const wchar_t* name = wcsrchr(path, L'\\');
    if (file != INVALID_HANDLE_VALUE && disposition == CREATE_NEW && name != NULL &&
        wcsncmp(name + 1, L"CVN", 3) == 0)
        createdNew.push_back(Identity(file));
    return file;
}

BOOL WINAPI WatchCreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES attributes)
{
    creations.push_back({path, 0, ReadDescriptor(attributes)});
    return originalCreateDirectoryW(path, attributes);
}

UINT WINAPI WatchGetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR name)
{
    tempNameNumbers.push_back(unique);
    return originalGetTempFileNameW(folder, prefix, unique, name);
}

class Protection : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        WorkFolder[0] = L'\0';
        temp = testfiles::NewFolder(L"temp");
        testfiles::SetTempFolder(temp);
        creations.clear();
        createdNew.clear();
        tempNameNumbers.clear();
        originalCreateFileW = reinterpret_cast<decltype(&CreateFileW)>(
            HookImport("kernel32.dll", "CreateFileW", reinterpret_cast<void*>(WatchCreateFileW)));
        originalCreateDirectoryW = reinterpret_cast<decltype(&CreateDirectoryW)>(HookImport(
            "kernel32.dll", "CreateDirectoryW", reinterpret_cast<void*>(WatchCreateDirectoryW)));
        originalGetTempFileNameW = reinterpret_cast<decltype(&GetTempFileNameW)>(HookImport(
            "kernel32.dll", "GetTempFileNameW", reinterpret_cast<void*>(WatchGetTempFileNameW)));
        ASSERT_TRUE(StartWatchingFolderCreations());
        ASSERT_NE(nullptr, originalCreateFileW);
        ASSERT_NE(nullptr, originalCreateDirectoryW);
        ASSERT_NE(nullptr, originalGetTempFileNameW);
    }
    void TearDown() override
    {
        HookImport("kernel32.dll", "CreateFileW", reinterpret_cast<void*>(originalCreateFileW));
        HookImport("kernel32.dll", "CreateDirectoryW",
                   reinterpret_cast<void*>(originalCreateDirectoryW));
        HookImport("kernel32.dll", "GetTempFileNameW",
                   reinterpret_cast<void*>(originalGetTempFileNameW));
        StopWatchingFolderCreations();
        SetThreadToken(NULL, NULL);
    }
    // The first creation of a folder (or a file) in `place` whose name starts with
    // "cvn" (the work folder) or "CVN" (the decoder's file).
    const Creation* FirstCreation(bool folder, const std::wstring& place) const
    {
        std::wstring start = place + L"\\cvn";
        if (folder)
            for (const FolderCreation& c : FolderCreations())
                if (c.status >= 0 && _wcsnicmp(c.path.c_str(), start.c_str(), start.size()) == 0)
                {
                    found = {c.path, 0, c.descriptor};
                    return &found;
                }
        for (const Creation& c : creations)
            if ((c.disposition == 0) == folder &&
                _wcsnicmp(c.path.c_str(), start.c_str(), start.size()) == 0)
                return &c;
        return NULL;
    }
    // Decodes a small file in place, so that the decoder makes its temporary file.
    void DecodeOneFile()
    {
        itemFolder = testfiles::NewFolder(L"item");
        std::wstring path = itemFolder + L"\\item.lzma";
        std::string data = fixture::SampleData(3000, 1);
        ASSERT_TRUE(driver::WriteWholeFile(path, fixture::EncodeAlone(data)));
        ASSERT_NE(0, DecodeFileInPlace(path.c_str(), path.c_str()));
        EXPECT_TRUE(testfiles::ReadBytes(path) == data);
    }
    std::wstring itemFolder;
    mutable Creation found;
    std::wstring temp;
};

TEST_F(Protection, WineRunsThisProgramElevated)
{
    // The premise of the tests below: Wine gives programs an elevated administrator token.
    EXPECT_NE(0, ProcessRunsElevated());
}

TEST_F(Protection, TheWorkFolderIsCreatedProtected)
{
    ASSERT_NE(0, ProcessRunsElevated());
    ASSERT_EQ(1, ExtractPayload());
    const Creation* folder = FirstCreation(true, testfiles::ProgramTempFolder());
    ASSERT_NE(nullptr, folder);
    EXPECT_EQ(std::wstring(WorkFolder), folder->path);
    ExpectProtected(folder->descriptor, true);
    // Created and opened in the one call, whose handle shares no delete access.
    for (const FolderCreation& c : FolderCreations())
    {
        if (c.path == WorkFolder)
        {
            EXPECT_EQ(0u, c.share & FILE_SHARE_DELETE);
        }
    }
    RemoveWorkFolder();
}

TEST_F(Protection, TheDecodersTemporaryFileIsCreatedProtected)
{
    ASSERT_NE(0, ProcessRunsElevated());
    DecodeOneFile();
    const Creation* file = FirstCreation(false, itemFolder);
    ASSERT_NE(nullptr, file);
    // Made new by this call, with its descriptor; never reserved beforehand by the
    // system (unique number 0), which would create it with the default security.
    EXPECT_EQ(static_cast<DWORD>(CREATE_NEW), file->disposition);
    ExpectProtected(file->descriptor, false);
    for (UINT number : tempNameNumbers)
        EXPECT_NE(0u, number);
    EXPECT_TRUE(testfiles::EntriesWithPrefix(itemFolder, L"CVN").empty());
}

TEST_F(Protection, EveryExtractedFileIsCreatedNewAndProtected)
{
    ASSERT_NE(0, ProcessRunsElevated());
    ASSERT_EQ(1, ExtractPayload());
    for (int i = 0; PayloadFileNames[i] != NULL; ++i)
    {
        std::wstring path = std::wstring(WorkFolder) + L"\\" + PayloadFileNames[i];
        const Creation* first = NULL;
        for (const Creation& c : creations)
        {
            if (_wcsicmp(c.path.c_str(), path.c_str()) != 0)
                continue;
            if (first == NULL)
                first = &c;
            // Later opens of the item only read it; none creates, truncates or replaces it.
            else
                EXPECT_EQ(static_cast<DWORD>(OPEN_EXISTING), c.disposition) << driver::Narrow(path);
        }
        ASSERT_NE(nullptr, first) << driver::Narrow(path);
        EXPECT_EQ(static_cast<DWORD>(CREATE_NEW), first->disposition) << driver::Narrow(path);
        ExpectProtected(first->descriptor, false);
    }
    RemoveWorkFolder();
}

TEST_F(Protection, EveryDecodedItemIsAFileCreatedNewAndProtected)
{
    // Decoded items are the decoder's protected files themselves, put in place, never
    // their bytes copied into another file.
    ASSERT_NE(0, ProcessRunsElevated());
    ASSERT_EQ(1, ExtractPayload());
    for (int i = 0; PayloadFileNames[i] != NULL; ++i)
    {
        std::wstring path = std::wstring(WorkFolder) + L"\\" + PayloadFileNames[i];
        OwnedHandle file(originalCreateFileW(path.c_str(), 0, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, NULL));
        ASSERT_NE(INVALID_HANDLE_VALUE, file.Get()) << driver::Narrow(path);
        std::pair<DWORD, ULONGLONG> identity = Identity(file.Get());
        file.Reset(NULL);
        EXPECT_NE(createdNew.end(), std::find(createdNew.begin(), createdNew.end(), identity))
            << driver::Narrow(path);
    }
    // And what was made new stands under the items' names, not left beside them.
    EXPECT_TRUE(testfiles::EntriesWithPrefix(WorkFolder, L"CVN").empty());
    RemoveWorkFolder();
}

// The owner and DACL of a file as stored, read through a handle.
DescriptorView StoredDescriptor(const std::wstring& path)
{
    DescriptorView view;
    OwnedHandle file(CreateFileW(path.c_str(), READ_CONTROL, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, NULL));
    if (!file.IsHeld())
        return view;
    OwnedLocal sd;
    if (GetSecurityInfo(file.Get(), SE_FILE_OBJECT,
                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, NULL, NULL, NULL,
                        NULL, sd.Receive()) == ERROR_SUCCESS)
    {
        SECURITY_ATTRIBUTES attributes = {sizeof(attributes), sd.Get(), FALSE};
        view = ReadDescriptor(&attributes);
    }
    return view;
}

TEST_F(Protection, EveryExtractedFileIsStoredWithOwnerAdministratorsAndTheProtectedDacl)
{
    ASSERT_NE(0, ProcessRunsElevated());
    // Calibration: does this system keep a file's descriptor as it was created with?
    SECURITY_ATTRIBUTES storage;
    SECURITY_ATTRIBUTES* protection = NULL;
    ASSERT_NE(0, AcquireProtection(0, &storage, &protection));
    ASSERT_NE(nullptr, protection);
    std::wstring probe = testfiles::NewFolder(L"probe") + L"\\probe.bin";
    OwnedHandle made(CreateFileW(probe.c_str(), GENERIC_WRITE, 0, protection, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, NULL));
    ReleaseProtection(&storage);
    ASSERT_NE(INVALID_HANDLE_VALUE, made.Get());
    made.Reset(NULL);
    DescriptorView kept = StoredDescriptor(probe);
    if (!kept.ownerIsAdministrators || kept.aces != 3 || kept.others != 0)
        GTEST_SKIP() << "not meaningful here: this system does not keep the descriptor a file "
                        "was created with (owner Administrators: "
                     << kept.ownerIsAdministrators << ", " << kept.aces << " ACEs)";

    ASSERT_EQ(1, ExtractPayload());
    for (int i = 0; PayloadFileNames[i] != NULL; ++i)
    {
        SCOPED_TRACE(driver::Narrow(PayloadFileNames[i]));
        DescriptorView stored =
            StoredDescriptor(std::wstring(WorkFolder) + L"\\" + PayloadFileNames[i]);
        ExpectProtected(stored, false);
    }
    RemoveWorkFolder();
}

TEST_F(Protection, WithoutElevationTheDefaultSecurityIsUsed)
{
    testfiles::LimitedToken limited;
    ASSERT_TRUE(limited.active);
    ASSERT_EQ(0, ProcessRunsElevated());

    DecodeOneFile();
    ASSERT_EQ(1, ExtractPayload());
    // Without elevation there is no boundary to guard: the user's TEMP.
    const Creation* folder = FirstCreation(true, temp);
    ASSERT_NE(nullptr, folder);
    EXPECT_FALSE(folder->descriptor.present);
    // As the system reserves it (unique number 0), then opened over.
    const Creation* file = FirstCreation(false, itemFolder);
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(static_cast<DWORD>(CREATE_ALWAYS), file->disposition);
    EXPECT_FALSE(file->descriptor.present);
    RemoveWorkFolder();
}

} // namespace
