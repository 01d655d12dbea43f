// The settings marker's holder: its states, and the registry calls each makes.
#include "InstallTestSupport.h"
#include "RegistryCallLog.h"

#include "install/Install.h"
#include "startup/SetupState.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "harness/Links.h"

namespace
{

class SettingsKey : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DeleteRegistryTree(HKEY_CURRENT_USER, L"Software\\tolva");
    }
};

TEST_F(SettingsKey, OpenThenSetInstallFlagWritesTheMarker)
{
    {
        ProductSettingsKey settings;
        EXPECT_EQ(0, settings.IsOpen());
        ASSERT_EQ(1, settings.Open());
        EXPECT_NE(0, settings.IsOpen());
        EXPECT_EQ(1, settings.SetInstallFlag());
        EXPECT_EQ(1, settings.Close());
        EXPECT_EQ(0, settings.IsOpen());
    }
    RegistryValue marker = ReadRegistryValue(HKEY_CURRENT_USER, SettingsKeyPath, L"Install");
    ASSERT_EQ(ERROR_SUCCESS, marker.status);
    EXPECT_EQ((DWORD)REG_DWORD, marker.type);
    EXPECT_EQ(4u, marker.data.size());
    EXPECT_EQ(1u, RegistryNumber(marker));
    EXPECT_EQ(1u, RegistryValueCount(HKEY_CURRENT_USER, SettingsKeyPath));

    // Over an existing key: opened again, the marker rewritten, other values kept.
    ASSERT_TRUE(ZeroSettingsValues());
    ProductSettingsKey again;
    ASSERT_EQ(1, again.Open());
    EXPECT_EQ(1, again.SetInstallFlag());
    again.Close();
    EXPECT_EQ(1u,
              RegistryNumber(ReadRegistryValue(HKEY_CURRENT_USER, SettingsKeyPath, L"Install")));
    EXPECT_EQ(0u,
              RegistryNumber(ReadRegistryValue(HKEY_CURRENT_USER, SettingsKeyPath, L"Language")));
}

// Operations: O Open, S SetInstallFlag, C Close, D destroy. Results: one digit
// per operation ('-' for destroy); then the registry calls the sequence makes. Each
// open walks the three levels Software, tolva, Corvane, creating each one.
struct StateCase
{
    const char* operations;
    const char* results;
    int opens;
    int sets;
    int productCloses;
};

TEST_F(SettingsKey, StateTable)
{
    const StateCase cases[] = {
        {"D", "-", 0, 0, 0},           {"SD", "0-", 0, 0, 0},     {"CD", "1-", 0, 0, 0},
        {"OD", "1-", 1, 0, 1},         {"OCD", "11-", 1, 0, 1},   {"OCCD", "111-", 1, 0, 1},
        {"OSCD", "111-", 1, 1, 1},     {"OCSD", "110-", 1, 0, 1}, {"OOCD", "111-", 2, 0, 2},
        {"OSOSCD", "11111-", 2, 2, 2},
    };
    for (const StateCase& item : cases)
    {
        RegistryCallLog log;
        ASSERT_TRUE(log.Installed());
        ProductSettingsKey* settings = new ProductSettingsKey;
        std::string results;
        for (const char* operation = item.operations; *operation; ++operation)
        {
            switch (*operation)
            {
            case 'O':
                results += (char)('0' + settings->Open());
                break;
            case 'S':
                results += (char)('0' + settings->SetInstallFlag());
                break;
            case 'C':
                results += (char)('0' + settings->Close());
                break;
            case 'D':
                delete settings;
                settings = NULL;
                results += '-';
                break;
            }
        }
        EXPECT_EQ(std::string(item.results), results) << item.operations;
        EXPECT_EQ(3 * item.opens, log.Count("create")) << item.operations;
        EXPECT_EQ(item.sets, log.Count("set")) << item.operations;
        EXPECT_EQ(2 * item.opens + item.productCloses, log.Count("close")) << item.operations;
        // One level at a time, never following a link: a parent is held only while
        // its child is opened, every key opened is closed exactly once, and only the
        // product key, while open, is ever written.
        std::set<HKEY> open;
        HKEY product = NULL;
        for (const RegistryCall& call : Calls)
        {
            if (call.function == "create")
            {
                EXPECT_NE(0u, call.options & REG_OPTION_OPEN_LINK) << item.operations;
                EXPECT_EQ(std::wstring::npos, call.name.find(L'\\')) << item.operations;
                open.insert(call.created);
                EXPECT_GE(2u, open.size()) << item.operations << ": a key would leak";
                if (call.name == L"Corvane")
                    product = call.created;
            }
            else if (call.function == "set")
            {
                EXPECT_EQ(product, call.key) << item.operations;
                EXPECT_EQ(1u, open.count(call.key)) << item.operations;
            }
            else
            {
                EXPECT_EQ(1u, open.erase(call.key)) << item.operations << " closes twice";
            }
        }
        EXPECT_TRUE(open.empty()) << item.operations;
        delete settings;
    }
}

TEST_F(SettingsKey, OpenFailsUnderAVolatileParent)
{
    ASSERT_TRUE(MakeSettingsKeyUncreatable());

    RegistryCallLog log;
    ASSERT_TRUE(log.Installed());
    {
        ProductSettingsKey settings;
        EXPECT_EQ(0, settings.Open());
        EXPECT_EQ(0, settings.IsOpen());
        EXPECT_EQ(0, settings.SetInstallFlag());
    }
    // Software and tolva were opened and closed again; Corvane could not be made.
    EXPECT_EQ(3, log.Count("create"));
    EXPECT_EQ(0, log.Count("set"));
    EXPECT_EQ(2, log.Count("close"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, SettingsKeyPath));
}

// A registry link the user put at the key or at its parent: refused, and nothing
// is written into the key it leads to.
TEST_F(SettingsKey, ARegistryLinkOnTheWayIsRefusedNotFollowed)
{
    const wchar_t* const linkPaths[] = {L"Software\\tolva\\Corvane", L"Software\\tolva"};
    for (const wchar_t* linkPath : linkPaths)
    {
        SCOPED_TRACE(driver::Narrow(linkPath));
        DeleteRegistryTree(HKEY_CURRENT_USER, L"Software\\tolva\\Corvane");
        links::DeleteUserRegistryLink(L"Software\\tolva");
        DeleteRegistryTree(HKEY_CURRENT_USER, L"Software\\tolva");
        DeleteRegistryTree(HKEY_CURRENT_USER, L"Software\\Elsewhere");
        ASSERT_TRUE(links::CreateUserRegistryLink(linkPath, L"Software\\Elsewhere"));
        {
            ProductSettingsKey settings;
            EXPECT_EQ(0, settings.Open());
            EXPECT_EQ(0, settings.IsOpen());
            EXPECT_EQ(0, settings.SetInstallFlag());
        }
        EXPECT_EQ(0u, RegistryValueCount(HKEY_CURRENT_USER, L"Software\\Elsewhere"));
        EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, L"Software\\Elsewhere\\Corvane"));
        EXPECT_TRUE(links::IsUserRegistryLink(linkPath));
        links::DeleteUserRegistryLink(linkPath);
    }
}

} // namespace
