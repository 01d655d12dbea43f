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
    OwnedHandle token;
    std::wstring text;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive()))
        return text;
    BYTE buffer[256];
    DWORD size = 0;
    wchar_t* sid = NULL;
    if (GetTokenInformation(token.Get(), TokenUser, buffer, sizeof(buffer), &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid))
    {
        OwnedLocal held(sid);
        text = sid;
    }
    return text;
}

// This process's token at identification level, as the user's linked token comes;
// `administratorsDenyOnly` makes Administrators count only in entries that deny, as in
// the token of a user whose elevation is not in force.
OwnedHandle MakeToken(bool administratorsDenyOnly)
{
    OwnedHandle own;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY,
                          own.Receive()))
        return OwnedHandle();
    HANDLE source = own.Get();
    OwnedHandle restricted;
    if (administratorsDenyOnly)
    {
        BYTE administrators[SECURITY_MAX_SID_SIZE];
        DWORD size = sizeof(administrators);
        SID_AND_ATTRIBUTES disabled = {administrators, 0};
        if (!CreateWellKnownSid(AdministratorsSid, NULL, administrators, &size) ||
            !CreateRestrictedToken(own.Get(), 0, 1, &disabled, 0, NULL, 0, NULL,
                                   restricted.Receive()))
            return OwnedHandle();
        source = restricted.Get();
    }
    OwnedHandle token;
    if (!DuplicateTokenEx(source, TOKEN_QUERY, NULL, SecurityIdentification, TokenImpersonation,
                          token.Receive()))
        return OwnedHandle();
    return token;
}

// An SDDL descriptor in which "U" stands for this user's SID; owned by SYSTEM, so that
// no owner's implied rights enter the decision. Not held when the text does not convert.
OwnedLocal Descriptor(const std::wstring& dacl)
{
    std::wstring text = L"O:SYG:SY" + dacl;
    const std::wstring user = OwnUserSid();
    for (size_t at = text.find(L";U)"); at != std::wstring::npos; at = text.find(L";U)"))
        text.replace(at + 1, 1, user);
    PSECURITY_DESCRIPTOR value = NULL;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &value,
                                                              NULL))
        return OwnedLocal();
    return OwnedLocal(value);
}

class UserAccess : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        own = MakeToken(false);
        limitedOwn = MakeToken(true);
        ASSERT_TRUE(own.IsHeld());
        ASSERT_TRUE(limitedOwn.IsHeld());
        token = own.Get();
        limited = limitedOwn.Get();
    }
    OwnedHandle own, limitedOwn;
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
        OwnedLocal descriptor = Descriptor(item.dacl);
        ASSERT_TRUE(descriptor.IsHeld());
        EXPECT_EQ(item.allowed, TokenMayAccess(item.limitedToken ? limited : token,
                                               descriptor.Get(), item.access));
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
        OwnedLocal file = Descriptor(item.file != NULL ? item.file : L"D:");
        OwnedLocal folder = Descriptor(item.folder != NULL ? item.folder : L"D:");
        ASSERT_TRUE(file.IsHeld());
        ASSERT_TRUE(folder.IsHeld());
        EXPECT_EQ(item.allowed, TokenMayDeleteEntry(token, item.file != NULL ? file.Get() : NULL,
                                                    item.folder != NULL ? folder.Get() : NULL));
    }
}

// A copy of `token` at medium integrity, the level of the user's own token beside an
// elevated one; NULL where the system cannot lower it.
OwnedHandle AtMediumIntegrity(HANDLE token)
{
    OwnedHandle medium;
    PSID level = NULL;
    if (!DuplicateTokenEx(token, TOKEN_QUERY | TOKEN_ADJUST_DEFAULT, NULL, SecurityIdentification,
                          TokenImpersonation, medium.Receive()))
        return OwnedHandle();
    if (!ConvertStringSidToSidW(L"S-1-16-8192", &level))
        return OwnedHandle();
    OwnedLocal heldLevel(level);
    TOKEN_MANDATORY_LABEL label = {};
    label.Label.Sid = level;
    label.Label.Attributes = SE_GROUP_INTEGRITY;
    if (!SetTokenInformation(medium.Get(), TokenIntegrityLevel, &label,
                             sizeof(label) + GetLengthSid(level)))
        return OwnedHandle();
    return medium;
}

// A file of this elevated process's that only its high integrity label keeps the user
// from writing (the access list lets everyone write): the user may not write it, as
// Windows decides for the user's own token. Wine neither keeps a file's label nor
// weighs labels in AccessCheck: there the check calibrates and skips.
TEST_F(UserAccess, AnIntegrityLabelThatForbidsWritingUpIsPartOfTheDecision)
{
    OwnedHandle medium;
    {
        OwnedHandle tokenDuplicable;
        ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE,
                                     tokenDuplicable.Receive()));
        medium = AtMediumIntegrity(tokenDuplicable.Get());
    }
    OwnedLocal labelled = Descriptor(L"D:(A;;FA;;;WD)S:(ML;;NW;;;HI)");
    ASSERT_TRUE(labelled.IsHeld());
    if (!medium.IsHeld() || TokenMayAccess(medium.Get(), labelled.Get(), FILE_WRITE_DATA))
        GTEST_SKIP() << "not meaningful here: the system's access check weighs no integrity "
                        "label";
    wchar_t folder[MAX_PATH];
    ASSERT_NE(0u, GetTempPathW(MAX_PATH, folder));
    std::wstring path = std::wstring(folder) + L"cvn-labelled.txt";
    DeleteFileW(path.c_str());
    // Owned by whoever makes it: this process may give a file no other owner.
    PSECURITY_DESCRIPTOR made = NULL;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:(A;;FA;;;WD)S:(ML;;NW;;;HI)", SDDL_REVISION_1, &made, NULL));
    OwnedLocal heldMade(made);
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), made, FALSE};
    OwnedHandle file(CreateFileW(path.c_str(), READ_CONTROL | DELETE, FILE_SHARE_READ, &attributes,
                                 CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, NULL));
    ASSERT_TRUE(file.IsHeld());
    OwnedLocal open = Descriptor(L"D:(A;;FA;;;WD)");
    EXPECT_EQ(1, TokenMayAccess(medium.Get(), open.Get(), FILE_WRITE_DATA));
    EXPECT_EQ(0, UserMayAccess(medium.Get(), file.Get(), FILE_WRITE_DATA));
    EXPECT_EQ(1, UserMayAccess(medium.Get(), file.Get(), FILE_READ_DATA));
}

// Elevated on a user's behalf, the token asked is that user's own, the linked one, at a
// level AccessCheck accepts; otherwise there is none and nothing is checked.
TEST_F(UserAccess, TheUsersTokenIsTheLinkedOneWhereThereIsElevation)
{
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    DWORD size = 0;
    bool full = false;
    {
        OwnedHandle own;
        ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, own.Receive()));
        full = GetTokenInformation(own.Get(), TokenElevationType, &type, sizeof(type), &size) &&
               type == TokenElevationTypeFull;
    }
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
    OwnedLocal descriptor = Descriptor(L"D:(A;;FA;;;U)");
    EXPECT_EQ(1, TokenMayAccess(user, descriptor.Get(), FILE_ADD_FILE));
}

} // namespace
