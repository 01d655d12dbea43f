// tests/payload/ProtectionTest.cpp: an elevated setup creates its work folder and the
// decoder's temporary file with a descriptor that lets only Administrators and SYSTEM
// write, given in the creating call itself. The calls are watched through this
// program's imports and their descriptors read back as they are handed over (Wine
// keeps no descriptors on files to read back later).
#include <gtest/gtest.h>

#include "ApiHook.h"
#include "LzmaFixture.h"
#include "TestFiles.h"
#include "harness/Driver.h"
#include "payload/Payload.h"
#include "common/Common.h"
#include "startup/Startup.h"

namespace
{

struct DescriptorView
{
    bool present = false;
    bool protectedDacl = false;
    bool ownerIsAdministrators = false;
    int aces = 0;
    int others = 0;         // ACEs for anyone but the user, Administrators and SYSTEM
    bool allInherit = true; // every ACE inherits to files and folders
    bool anyInherit = false;
    ACCESS_MASK user = 0, administrators = 0, system = 0;
};

struct Creation
{
    std::wstring path;
    DWORD disposition;
    DescriptorView descriptor;
};

std::vector<Creation> creations;
std::vector<UINT> tempNameNumbers;

PSID NewSid(DWORD first, DWORD second, BYTE count)
{
    SID_IDENTIFIER_AUTHORITY authority = {SECURITY_NT_AUTHORITY};
    PSID sid = NULL;
    AllocateAndInitializeSid(&authority, count, first, second, 0, 0, 0, 0, 0, 0, &sid);
    return sid;
}

DescriptorView Read(LPSECURITY_ATTRIBUTES attributes)
{
    DescriptorView view;
    if (attributes == NULL || attributes->lpSecurityDescriptor == NULL)
        return view;
    PSECURITY_DESCRIPTOR sd = attributes->lpSecurityDescriptor;
    view.present = true;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(sd, &control, &revision);
    view.protectedDacl = (control & SE_DACL_PROTECTED) != 0;

    PSID admins = NewSid(SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 2);
    PSID system = NewSid(SECURITY_LOCAL_SYSTEM_RID, 0, 1);
    HANDLE token = NULL;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    DWORD buffer[128];
    DWORD length = 0;
    GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &length);
    CloseHandle(token);
    PSID user = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;

    PSID owner = NULL;
    BOOL defaulted = FALSE;
    if (GetSecurityDescriptorOwner(sd, &owner, &defaulted) && owner != NULL)
        view.ownerIsAdministrators = EqualSid(owner, admins) != 0;

    BOOL hasDacl = FALSE;
    PACL dacl = NULL;
    GetSecurityDescriptorDacl(sd, &hasDacl, &dacl, &defaulted);
    for (DWORD i = 0; hasDacl && dacl != NULL && i < dacl->AceCount; ++i)
    {
        void* ace = NULL;
        if (!GetAce(dacl, i, &ace))
            continue;
        ACE_HEADER* header = static_cast<ACE_HEADER*>(ace);
        ++view.aces;
        const BYTE inherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
        view.allInherit = view.allInherit && (header->AceFlags & inherit) == inherit;
        view.anyInherit = view.anyInherit || (header->AceFlags & inherit) != 0;
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE)
        {
            ++view.others;
            continue;
        }
        ACCESS_ALLOWED_ACE* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        PSID sid = &allowed->SidStart;
        if (EqualSid(sid, user))
            view.user |= allowed->Mask;
        else if (EqualSid(sid, admins))
            view.administrators |= allowed->Mask;
        else if (EqualSid(sid, system))
            view.system |= allowed->Mask;
        else
            ++view.others;
    }
    FreeSid(admins);
    FreeSid(system);
    return view;
}

decltype(&CreateFileW) originalCreateFileW = NULL;
decltype(&CreateDirectoryW) originalCreateDirectoryW = NULL;
decltype(&GetTempFileNameW) originalGetTempFileNameW = NULL;

HANDLE WINAPI WatchCreateFileW(LPCWSTR path, DWORD access, DWORD share,
                               LPSECURITY_ATTRIBUTES attributes, DWORD disposition, DWORD flags,
                               HANDLE templateFile)
{
    creations.push_back({path, disposition, Read(attributes)});
    return originalCreateFileW(path, access, share, attributes, disposition, flags, templateFile);
}

BOOL WINAPI WatchCreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES attributes)
{
    creations.push_back({path, 0, Read(attributes)});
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
        tempNameNumbers.clear();
        originalCreateFileW = reinterpret_cast<decltype(&CreateFileW)>(
            HookImport("kernel32.dll", "CreateFileW", reinterpret_cast<void*>(WatchCreateFileW)));
        originalCreateDirectoryW = reinterpret_cast<decltype(&CreateDirectoryW)>(HookImport(
            "kernel32.dll", "CreateDirectoryW", reinterpret_cast<void*>(WatchCreateDirectoryW)));
        originalGetTempFileNameW = reinterpret_cast<decltype(&GetTempFileNameW)>(HookImport(
            "kernel32.dll", "GetTempFileNameW", reinterpret_cast<void*>(WatchGetTempFileNameW)));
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
        SetThreadToken(NULL, NULL);
    }
    // The first creation of a folder (or a file) in the temporary folder whose name
    // starts with "cvn" (the work folder) or "CVN" (the decoder's file).
    const Creation* FirstCreation(bool folder) const
    {
        std::wstring start = temp + L"\\cvn";
        for (const Creation& c : creations)
            if ((c.disposition == 0) == folder &&
                _wcsnicmp(c.path.c_str(), start.c_str(), start.size()) == 0)
                return &c;
        return NULL;
    }
    // Decodes a small file in place, so that the decoder makes its temporary file.
    void DecodeOneFile()
    {
        std::wstring path = testfiles::NewFolder(L"item") + L"\\item.lzma";
        std::string data = fixture::SampleData(3000, 1);
        ASSERT_TRUE(driver::WriteWholeFile(path, fixture::EncodeAlone(data)));
        ASSERT_NE(0, DecodeFileInPlace(path.c_str(), path.c_str()));
        EXPECT_TRUE(testfiles::ReadBytes(path) == data);
    }
    std::wstring temp;
};

const ACCESS_MASK WriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                                FILE_WRITE_ATTRIBUTES | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

void ExpectProtected(const DescriptorView& view, bool folder)
{
    ASSERT_TRUE(view.present);
    EXPECT_TRUE(view.protectedDacl);
    EXPECT_TRUE(view.ownerIsAdministrators);
    EXPECT_EQ(3, view.aces);
    EXPECT_EQ(0, view.others);
    EXPECT_EQ(folder, view.allInherit);
    EXPECT_EQ(folder, view.anyInherit);
    EXPECT_EQ(static_cast<ACCESS_MASK>(FILE_ALL_ACCESS), view.administrators);
    EXPECT_EQ(static_cast<ACCESS_MASK>(FILE_ALL_ACCESS), view.system);
    EXPECT_EQ(static_cast<ACCESS_MASK>(FILE_GENERIC_READ | FILE_GENERIC_EXECUTE), view.user);
    EXPECT_EQ(0u, view.user & WriteRights);
}

TEST_F(Protection, WineRunsThisProgramElevated)
{
    // The premise of the tests below: Wine gives programs an elevated administrator token.
    EXPECT_NE(0, ProcessRunsElevated());
}

TEST_F(Protection, TheWorkFolderIsCreatedProtected)
{
    ASSERT_NE(0, ProcessRunsElevated());
    ASSERT_EQ(1, ExtractPayload());
    const Creation* folder = FirstCreation(true);
    ASSERT_NE(nullptr, folder);
    EXPECT_EQ(std::wstring(WorkFolder), folder->path);
    ExpectProtected(folder->descriptor, true);
    RemoveWorkFolder();
}

TEST_F(Protection, TheDecodersTemporaryFileIsCreatedProtected)
{
    ASSERT_NE(0, ProcessRunsElevated());
    DecodeOneFile();
    const Creation* file = FirstCreation(false);
    ASSERT_NE(nullptr, file);
    // Made new by this call, with its descriptor; never reserved beforehand by the
    // system (unique number 0), which would create it with the default security.
    EXPECT_EQ(static_cast<DWORD>(CREATE_NEW), file->disposition);
    ExpectProtected(file->descriptor, false);
    for (UINT number : tempNameNumbers)
        EXPECT_NE(0u, number);
    EXPECT_TRUE(testfiles::EntriesWithPrefix(temp, L"CVN").empty());
}

TEST_F(Protection, WithoutElevationTheDefaultSecurityIsUsed)
{
    // Run this thread as the limited token linked to the elevated one.
    HANDLE process = NULL;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &process));
    HANDLE linked = NULL;
    DWORD length = 0;
    BOOL haveLinked = GetTokenInformation(process, static_cast<TOKEN_INFORMATION_CLASS>(19),
                                          &linked, sizeof(linked), &length); // TokenLinkedToken
    CloseHandle(process);
    ASSERT_TRUE(haveLinked);
    ASSERT_TRUE(SetThreadToken(NULL, linked));
    CloseHandle(linked);
    ASSERT_EQ(0, ProcessRunsElevated());

    DecodeOneFile();
    ASSERT_EQ(1, ExtractPayload());
    SetThreadToken(NULL, NULL);
    const Creation* folder = FirstCreation(true);
    ASSERT_NE(nullptr, folder);
    EXPECT_FALSE(folder->descriptor.present);
    // As the system reserves it (unique number 0), then opened over.
    const Creation* file = FirstCreation(false);
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(static_cast<DWORD>(CREATE_ALWAYS), file->disposition);
    EXPECT_FALSE(file->descriptor.present);
    RemoveWorkFolder();
}

} // namespace
