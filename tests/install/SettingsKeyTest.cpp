// The settings marker's holder: its states, and the registry calls each makes.
#include "InstallTestSupport.h"
#include "RegistryCallLog.h"

#include "install/Install.h"
#include "startup/Startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
        EXPECT_EQ(0, settings.IsOpen);
        ASSERT_EQ(1, settings.Open());
        EXPECT_NE(0, settings.IsOpen);
        EXPECT_EQ(1, settings.SetInstallFlag());
        EXPECT_EQ(1, settings.Close());
        EXPECT_EQ(0, settings.IsOpen);
    }
    RegistryValue marker = ReadRegistryValue(HKEY_CURRENT_USER, SettingsKeyPath, L"Install");
    ASSERT_EQ(ERROR_SUCCESS, marker.status);
    EXPECT_EQ((DWORD)REG_DWORD, marker.type);
    EXPECT_EQ(4u, marker.data.size());
    EXPECT_EQ(1u, RegistryNumber(marker));
    EXPECT_EQ(1u, RegistryValueCount(HKEY_CURRENT_USER, SettingsKeyPath));

    // Over an existing key: opened again, the marker rewritten, other values kept.
    HKEY key = NULL;
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExW(HKEY_CURRENT_USER, SettingsKeyPath, 0, KEY_ALL_ACCESS, &key));
    DWORD zero = 0;
    RegSetValueExW(key, L"Install", 0, REG_DWORD, (const BYTE*)&zero, 4);
    RegSetValueExW(key, L"Language", 0, REG_DWORD, (const BYTE*)&zero, 4);
    RegCloseKey(key);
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
// per operation ('-' for destroy); then the registry calls the sequence makes.
struct StateCase
{
    const char* operations;
    const char* results;
    int creates;
    int sets;
    int closes;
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
        EXPECT_EQ(item.creates, log.Count("create")) << item.operations;
        EXPECT_EQ(item.sets, log.Count("set")) << item.operations;
        EXPECT_EQ(item.closes, log.Count("close")) << item.operations;
        // Every key that was opened is closed exactly once, before any other is
        // opened, and only a key that is open is ever closed or written.
        HKEY open = NULL;
        for (const RegistryCall& call : Calls)
        {
            if (call.function == "create")
            {
                EXPECT_EQ((HKEY)NULL, open) << item.operations << ": a key would leak";
                open = call.created;
            }
            else
            {
                EXPECT_EQ(open, call.key) << item.operations << " " << call.function;
                if (call.function == "close")
                    open = NULL;
            }
        }
        EXPECT_EQ((HKEY)NULL, open) << item.operations;
        delete settings;
    }
}

TEST_F(SettingsKey, AClosedObjectNeverTouchesTheHandleItHolds)
{
    // A stale handle in Key while closed: neither written to nor closed again.
    HKEY planted = NULL;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\tolva\\Planted", 0,
                                             NULL, 0, KEY_ALL_ACCESS, NULL, &planted, NULL));
    {
        ProductSettingsKey settings;
        settings.Key = planted;
        EXPECT_EQ(0, settings.SetInstallFlag());
        EXPECT_EQ(1, settings.Close());
    }
    EXPECT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(planted, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
                                              NULL, NULL, NULL, NULL));
    EXPECT_EQ(0u, RegistryValueCount(HKEY_CURRENT_USER, L"Software\\tolva\\Planted"));
    RegCloseKey(planted);
}

TEST_F(SettingsKey, OpenFailsUnderAVolatileParent)
{
    ASSERT_TRUE(MakeSettingsKeyUncreatable());

    RegistryCallLog log;
    ASSERT_TRUE(log.Installed());
    {
        ProductSettingsKey settings;
        EXPECT_EQ(0, settings.Open());
        EXPECT_EQ(0, settings.IsOpen);
        EXPECT_EQ(0, settings.SetInstallFlag());
    }
    EXPECT_EQ(1, log.Count("create"));
    EXPECT_EQ(0, log.Count("set"));
    EXPECT_EQ(0, log.Count("close"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, SettingsKeyPath));
}

} // namespace
