// What the elevated programs let the user do in the user's places, decided with tokens
// and descriptors made here: Wine neither gives a user token that differs in its rights
// nor enforces file descriptors, so the decision itself is what can be tested.
#include "common/Common.h"
#include "common/Owned.h"

#include <gtest/gtest.h>

#include <sddl.h>

#include <string>

namespace
{

const WELL_KNOWN_SID_TYPE AdministratorsSid = WinBuiltinAdministratorsSid;

// This process's own user, as an SDDL SID string.
std::wstring OwnUserSid()
{
    HANDLE token = NULL;
    std::wstring text;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return text;
    BYTE buffer[256];
    DWORD size = 0;
    wchar_t* sid = NULL;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid))
    {
        text = sid;
        LocalFree(sid);
    }
    CloseHandle(token);
    return text;
}

// This process's token at identification level, as the user's linked token comes;
// `administratorsDenyOnly` makes Administrators count only in entries that deny, as in
// the token of a user whose elevation is not in force.
HANDLE MakeToken(bool administratorsDenyOnly)
{
    HANDLE own = NULL;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY,
                          &own))
        return NULL;
    HANDLE source = own;
    HANDLE restricted = NULL;
    if (administratorsDenyOnly)
    {
        BYTE administrators[SECURITY_MAX_SID_SIZE];
        DWORD size = sizeof(administrators);
        SID_AND_ATTRIBUTES disabled = {administrators, 0};
        if (!CreateWellKnownSid(AdministratorsSid, NULL, administrators, &size) ||
            !CreateRestrictedToken(own, 0, 1, &disabled, 0, NULL, 0, NULL, &restricted))
        {
            CloseHandle(own);
            return NULL;
        }
        source = restricted;
    }
    HANDLE token = NULL;
    if (!DuplicateTokenEx(source, TOKEN_QUERY, NULL, SecurityIdentification, TokenImpersonation,
                          &token))
        token = NULL;
    if (restricted != NULL)
        CloseHandle(restricted);
    CloseHandle(own);
    return token;
}

// An SDDL descriptor in which "U" stands for this user's SID; owned by SYSTEM, so that
// no owner's implied rights enter the decision.
struct Descriptor
{
    explicit Descriptor(const std::wstring& dacl)
    {
        std::wstring text = L"O:SYG:SY" + dacl;
        const std::wstring user = OwnUserSid();
        for (size_t at = text.find(L";U)"); at != std::wstring::npos; at = text.find(L";U)"))
            text.replace(at + 1, 1, user);
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1,
                                                                  &value, NULL))
            value = NULL;
    }
    ~Descriptor()
    {
        if (value != NULL)
            LocalFree(value);
    }
    PSECURITY_DESCRIPTOR value = NULL;
};

class UserAccess : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        token = MakeToken(false);
        limited = MakeToken(true);
        ASSERT_NE((HANDLE)NULL, token);
        ASSERT_NE((HANDLE)NULL, limited);
    }
    void TearDown() override
    {
        if (token != NULL)
            CloseHandle(token);
        if (limited != NULL)
            CloseHandle(limited);
    }
    HANDLE token = NULL, limited = NULL;
};

TEST_F(UserAccess, AddingOrWritingAFileIsAllowedOnlyWhereTheDescriptorGrantsIt)
{
    struct Case
    {
        const char* name;
        bool limitedToken;
        const wchar_t* dacl;
        DWORD access;
        int allowed;
    };
    const Case cases[] = {
        {"the user's own folder", false, L"D:(A;;FA;;;U)", FILE_ADD_FILE, 1},
        {"adding denied to the user", false, L"D:(D;;0x2;;;U)(A;;FA;;;WD)", FILE_ADD_FILE, 0},
        {"others may add, the user may only read", false, L"D:(A;;FR;;;U)(A;;FA;;;SY)",
         FILE_ADD_FILE, 0},
        {"Administrators only, with their rights", false, L"D:(A;;FA;;;BA)", FILE_ADD_FILE, 1},
        {"Administrators only, for deny only", true, L"D:(A;;FA;;;BA)", FILE_ADD_FILE, 0},
        {"users may write", true, L"D:(A;;FA;;;BA)(A;;0x1201bf;;;BU)", FILE_ADD_FILE, 1},
        {"an empty access list", false, L"D:", FILE_ADD_FILE, 0},
        {"a file the user may only read", false, L"D:(A;;FR;;;U)", FILE_WRITE_DATA, 0},
        {"a file the user may write", false, L"D:(A;;FRFW;;;U)", FILE_WRITE_DATA, 1},
        {"generic write asked, only data granted", false, L"D:(A;;0x2;;;U)", GENERIC_WRITE, 0},
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.name);
        Descriptor descriptor(item.dacl);
        ASSERT_NE((PSECURITY_DESCRIPTOR)NULL, descriptor.value);
        EXPECT_EQ(item.allowed, TokenMayAccess(item.limitedToken ? limited : token,
                                               descriptor.value, item.access));
    }
}

TEST_F(UserAccess, DeletingNeedsDeleteOnTheFileOrDeleteChildOnItsFolder)
{
    struct Case
    {
        const char* name;
        const wchar_t* file;   // NULL: no descriptor could be read
        const wchar_t* folder; // likewise
        int allowed;
    };
    const Case cases[] = {
        {"delete on the file, folder closed", L"D:(A;;FA;;;U)", L"D:(A;;FR;;;U)", 1},
        {"delete denied on the file, delete child on the folder", L"D:(D;;SD;;;U)(A;;FR;;;U)",
         L"D:(A;;FA;;;U)", 1},
        {"neither", L"D:(D;;SD;;;U)(A;;FA;;;WD)", L"D:(D;;0x40;;;U)(A;;FA;;;WD)", 0},
        {"only adding in the folder", L"D:(A;;FR;;;U)", L"D:(A;;FR;;;U)(A;;0x2;;;U)", 0},
        {"the file's descriptor unreadable, delete child allowed", NULL, L"D:(A;;FA;;;U)", 1},
        {"neither descriptor readable", NULL, NULL, 0},
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.name);
        Descriptor file(item.file != NULL ? item.file : L"D:");
        Descriptor folder(item.folder != NULL ? item.folder : L"D:");
        ASSERT_NE((PSECURITY_DESCRIPTOR)NULL, file.value);
        ASSERT_NE((PSECURITY_DESCRIPTOR)NULL, folder.value);
        EXPECT_EQ(item.allowed, TokenMayDeleteEntry(token, item.file != NULL ? file.value : NULL,
                                                    item.folder != NULL ? folder.value : NULL));
    }
}

// A copy of `token` at medium integrity, the level of the user's own token beside an
// elevated one; NULL where the system cannot lower it.
HANDLE AtMediumIntegrity(HANDLE token)
{
    HANDLE medium = NULL;
    PSID level = NULL;
    if (!DuplicateTokenEx(token, TOKEN_QUERY | TOKEN_ADJUST_DEFAULT, NULL, SecurityIdentification,
                          TokenImpersonation, &medium))
        return NULL;
    TOKEN_MANDATORY_LABEL label = {};
    if (!ConvertStringSidToSidW(L"S-1-16-8192", &level))
    {
        CloseHandle(medium);
        return NULL;
    }
    label.Label.Sid = level;
    label.Label.Attributes = SE_GROUP_INTEGRITY;
    BOOL set = SetTokenInformation(medium, TokenIntegrityLevel, &label,
                                   sizeof(label) + GetLengthSid(level));
    LocalFree(level);
    if (!set)
    {
        CloseHandle(medium);
        return NULL;
    }
    return medium;
}

// A file of this elevated process's that only its high integrity label keeps the user
// from writing (the access list lets everyone write): the user may not write it, as
// Windows decides for the user's own token. Wine neither keeps a file's label nor
// weighs labels in AccessCheck: there the check calibrates and skips.
TEST_F(UserAccess, AnIntegrityLabelThatForbidsWritingUpIsPartOfTheDecision)
{
    HANDLE tokenDuplicable = NULL;
    ASSERT_TRUE(
        OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &tokenDuplicable));
    HANDLE medium = AtMediumIntegrity(tokenDuplicable);
    CloseHandle(tokenDuplicable);
    Descriptor labelled(L"D:(A;;FA;;;WD)S:(ML;;NW;;;HI)");
    ASSERT_NE((PSECURITY_DESCRIPTOR)NULL, labelled.value);
    if (medium == NULL || TokenMayAccess(medium, labelled.value, FILE_WRITE_DATA))
    {
        if (medium != NULL)
            CloseHandle(medium);
        GTEST_SKIP() << "not meaningful here: the system's access check weighs no integrity "
                        "label";
    }
    wchar_t folder[MAX_PATH];
    ASSERT_NE(0u, GetTempPathW(MAX_PATH, folder));
    std::wstring path = std::wstring(folder) + L"cvn-labelled.txt";
    DeleteFileW(path.c_str());
    // Owned by whoever makes it: this process may give a file no other owner.
    PSECURITY_DESCRIPTOR made = NULL;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:(A;;FA;;;WD)S:(ML;;NW;;;HI)", SDDL_REVISION_1, &made, NULL));
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), made, FALSE};
    HANDLE file = CreateFileW(path.c_str(), READ_CONTROL | DELETE, FILE_SHARE_READ, &attributes,
                              CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, NULL);
    LocalFree(made);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    Descriptor open(L"D:(A;;FA;;;WD)");
    EXPECT_EQ(1, TokenMayAccess(medium, open.value, FILE_WRITE_DATA));
    EXPECT_EQ(0, UserMayAccess(medium, file, FILE_WRITE_DATA));
    EXPECT_EQ(1, UserMayAccess(medium, file, FILE_READ_DATA));
    CloseHandle(file);
    CloseHandle(medium);
}

// Elevated on a user's behalf, the token asked is that user's own, the linked one, at a
// level AccessCheck accepts; otherwise there is none and nothing is checked.
TEST_F(UserAccess, TheUsersTokenIsTheLinkedOneWhereThereIsElevation)
{
    HANDLE own = NULL;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own));
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    DWORD size = 0;
    bool full = GetTokenInformation(own, TokenElevationType, &type, sizeof(type), &size) &&
                type == TokenElevationTypeFull;
    CloseHandle(own);
    OwnedHandle held;
    ASSERT_EQ(1, AcquireUserToken(held.Receive()));
    HANDLE user = held.Get();
    if (!full)
    {
        EXPECT_EQ((HANDLE)NULL, user);
        return;
    }
    ASSERT_NE((HANDLE)NULL, user);
    TOKEN_TYPE tokenType = TokenPrimary;
    SECURITY_IMPERSONATION_LEVEL level = SecurityAnonymous;
    TOKEN_ELEVATION_TYPE linkedType = TokenElevationTypeDefault;
    EXPECT_TRUE(GetTokenInformation(user, TokenType, &tokenType, sizeof(tokenType), &size));
    EXPECT_EQ(TokenImpersonation, tokenType);
    EXPECT_TRUE(GetTokenInformation(user, TokenImpersonationLevel, &level, sizeof(level), &size));
    EXPECT_GE(level, SecurityIdentification);
    EXPECT_TRUE(
        GetTokenInformation(user, TokenElevationType, &linkedType, sizeof(linkedType), &size));
    EXPECT_EQ(TokenElevationTypeLimited, linkedType);
    Descriptor descriptor(L"D:(A;;FA;;;U)");
    EXPECT_EQ(1, TokenMayAccess(user, descriptor.value, FILE_ADD_FILE));
}

} // namespace
