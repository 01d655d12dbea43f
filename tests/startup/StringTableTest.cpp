// The string table in both languages, loaded back through the program's own loaders.
#include "startup/Startup.h"

#include <gtest/gtest.h>

#include <wchar.h>

namespace
{

struct Entry
{
    UINT id;
    const wchar_t* english;
    const wchar_t* japanese;
};

const Entry Entries[] = {
    {103, L"Corvane", L"Corvane"},
    {104, L"It is not possible to install it.", L"インストールできません。"},
    {105, L"&Close", L"閉じる(&C)"},
    {107, L"Welcome to the %s Setup Wizard", L"%s セットアップ ウィザードへようこそ"},
    {108,
     L"The installer will guide you through the steps required to install %s on your "
     L"computer.\n\n\n\n\n\n\n\n",
     L"インストーラは %s "
     L"をコンピュータにインストールするために必要な手順を示します。\n\n\n\n\n\n\n\n"},
    {109, L"License Article", L"ライセンス条項"},
    {110,
     L"Please read the license article. And click [next] after clicking [agree] when it is "
     L"agreed to the following conditions. If not click [cancel].",
     L"ライセンス条項をお読みください。以下の条件に同意される場合は[同意する]をクリックしてから["
     L"次へ]をクリックして下さい。その他の場合は[キャンセル]をクリックしてください。"},
    {111, L"Confirm Installation", L"インストールの確認"},
    {112,
     L"The installer is ready to install %s on your computer.\n\n\nClick \"Next\" to start the "
     L"installation.",
     L"%s "
     L"をインストールする準備ができました。\n\n\n[次へ]"
     L"をクリックしてインストールを開始して下さい。"},
    {113, L"Installing %s", L"%s をインストールしています。"},
    {114, L"Please wait...", L"しばらくお待ちください..."},
    {115, L"Installation Complete", L"インストールが完了しました。"},
    {116, L"%s has been successfully installed.\n\nClick \"Close\" to exit.",
     L"%s は正しくインストールされました。\n\n終了するには、[閉じる]をクリックして下さい。"},
    {117, L"Installation failed.", L"インストールが失敗しました。"},
    {118, L"The error occurred while installing %s.\n\nClick \"Close\" to exit.",
     L"%s "
     L"のインストール中にエラーが発生しました。\n\n終了するには、[閉じる]をクリックして下さい。"},
    {119, L"Running.Can not be installed.", L"起動中です。インストールできません。"},
};

// The language the test was started in (LANG under Wine picks the UI language).
bool JapaneseInterface()
{
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

TEST(StringTable, UserInterfaceLanguageIsTheOneAskedFor)
{
    wchar_t wanted[16] = L"";
    GetEnvironmentVariableW(L"LANG", wanted, 16);
    bool askedJapanese = wcsncmp(wanted, L"ja", 2) == 0;
    EXPECT_EQ(askedJapanese, JapaneseInterface()) << "UI language " << GetUserDefaultUILanguage();
}

TEST(StringTable, EveryEntryMatchesItsLanguageColumn)
{
    bool japanese = JapaneseInterface();
    for (const Entry& entry : Entries)
    {
        const wchar_t* expected = japanese ? entry.japanese : entry.english;
        const wchar_t* loaded = LoadTextResource(entry.id);
        EXPECT_STREQ(expected, loaded) << "entry " << entry.id;
        EXPECT_EQ(nullptr, wcschr(loaded, L'\r')) << "entry " << entry.id;
        EXPECT_EQ(loaded, TextBuffer);
    }
}

TEST(StringTable, ExplicitLanguageLookupsFindBothColumns)
{
    // Both languages are compiled in, whatever the interface language is.
    for (const Entry& entry : Entries)
    {
        for (LANGID language : {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT)})
        {
            HRSRC block =
                FindResourceExW(NULL, RT_STRING, MAKEINTRESOURCEW(entry.id / 16 + 1), language);
            ASSERT_NE(nullptr, block) << "entry " << entry.id << " language " << language;
            const WORD* data = static_cast<const WORD*>(LockResource(LoadResource(NULL, block)));
            for (UINT i = 0; i < entry.id % 16; ++i)
                data += *data + 1;
            std::wstring text(reinterpret_cast<const wchar_t*>(data + 1), *data);
            bool japanese = PRIMARYLANGID(language) == LANG_JAPANESE;
            EXPECT_EQ(std::wstring(japanese ? entry.japanese : entry.english), text)
                << "entry " << entry.id;
        }
    }
}

TEST(StringTable, SecondLoadReplacesTheFirst)
{
    std::wstring first = LoadTextResource(109);
    const wchar_t* second = LoadTextResource(111);
    EXPECT_NE(first, std::wstring(second));
    EXPECT_STREQ(JapaneseInterface() ? L"インストールの確認" : L"Confirm Installation", TextBuffer);
}

TEST(StringTable, ProductNameGoesToItsOwnBuffer)
{
    const wchar_t* name = LoadProductName();
    EXPECT_EQ(name, ProductNameBuffer);
    LoadTextResource(119);
    EXPECT_STREQ(L"Corvane", ProductNameBuffer);
}

TEST(SetupTitle, IsDisplayNameBlankAndVersionTag)
{
    ComposeSetupTitle();
    EXPECT_STREQ(L"Corvane Ver.1.0.0", SetupTitle);
}

TEST(SetupTitle, FormattedEntriesReceiveTheTitle)
{
    ComposeSetupTitle();
    wchar_t output[FORMAT_BUFFER_CHARS];
    bool japanese = JapaneseInterface();
    EXPECT_STREQ(japanese ? L"Corvane Ver.1.0.0 セットアップ ウィザードへようこそ"
                          : L"Welcome to the Corvane Ver.1.0.0 Setup Wizard",
                 FormatWithTitle(107, output));
    EXPECT_STREQ(japanese ? L"Corvane Ver.1.0.0 をインストールしています。"
                          : L"Installing Corvane Ver.1.0.0",
                 FormatWithTitle(113, output));
    EXPECT_STREQ(japanese ? L"Corvane Ver.1.0.0 は正しくインストールされました。\n\n終了するには、["
                            L"閉じる]をクリックして下さい。"
                          : L"Corvane Ver.1.0.0 has been successfully installed.\n\nClick "
                            L"\"Close\" to exit.",
                 FormatWithTitle(116, output));
}

} // namespace
