// The string table in both languages, loaded back through the program's own loaders.
#include "startup/SetupState.h"

#include "harness/Driver.h"
#include "harness/ExpectedTexts.h"

#include <gtest/gtest.h>

#include <wchar.h>
#include "corvane_identity.h"

namespace
{

// Compares the string resources linked into this program with a table of expected texts by two
// routes: through LoadTextResource, which follows the interface language, and through a direct
// walk of the resource blocks of each language. This first test ties the interface language to the
// LANG variable, because other tests choose their expected column by driver::JapaneseInterface.
// The title tests call ComposeSetupTitle before anything else, since it fills the shared
// SetupTitle that FormatWithTitle then puts into the entries.
TEST(StringTable, UserInterfaceLanguageIsTheOneAskedFor)
{
    wchar_t wanted[16] = L"";
    GetEnvironmentVariableW(L"LANG", wanted, 16);
    // Only the first two letters count: "ja_JP.UTF-8" asks for Japanese just as "ja" does, and an
    // unset variable leaves the buffer empty, which does not.
    bool askedJapanese = wcsncmp(wanted, L"ja", 2) == 0;
    EXPECT_EQ(askedJapanese, driver::JapaneseInterface())
        << "UI language " << GetUserDefaultUILanguage();
}

TEST(StringTable, EveryEntryMatchesItsLanguageColumn)
{
    bool japanese = driver::JapaneseInterface();
    // An entry with id 0 ends the table.
    for (const expected::Entry* entry = expected::Entries; entry->id != 0; ++entry)
    {
        const wchar_t* wanted = japanese ? entry->japanese : entry->english;
        const wchar_t* loaded = LoadTextResource(entry->id);
        EXPECT_STREQ(wanted, loaded) << "entry " << entry->id;
        EXPECT_EQ(nullptr, wcschr(loaded, L'\r')) << "entry " << entry->id;
    }
}

TEST(StringTable, ExplicitLanguageLookupsFindBothColumns)
{
    // Both languages are compiled in, whatever the interface language is.
    for (const expected::Entry* it = expected::Entries; it->id != 0; ++it)
    {
        const expected::Entry& entry = *it;
        for (LANGID language : {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT)})
        {
            // Windows stores strings in blocks of 16, and the blocks are numbered from 1. Entry
            // 107, for example, is in block 107 / 16 + 1 = 7, at index 107 % 16 = 11.
            HRSRC block =
                FindResourceExW(NULL, RT_STRING, MAKEINTRESOURCEW(entry.id / 16 + 1), language);
            ASSERT_NE(nullptr, block) << "entry " << entry.id << " language " << language;
            const WORD* data = static_cast<const WORD*>(LockResource(LoadResource(NULL, block)));
            // Each string is a length word followed by that many characters, so a step of *data +
            // 1 passes one string. An unused slot has length 0 and takes up one word.
            for (int i = 0; i < entry.id % 16; ++i)
                data += *data + 1;
            // The stored text has no terminator, so its length must be given.
            std::wstring text(reinterpret_cast<const wchar_t*>(data + 1), *data);
            bool japanese = PRIMARYLANGID(language) == LANG_JAPANESE;
            EXPECT_EQ(std::wstring(japanese ? entry.japanese : entry.english), text)
                << "entry " << entry.id;
        }
    }
}

// The product name stays as it was loaded while texts are loaded after it.
TEST(StringTable, TheProductNameOutlivesLaterTextLoads)
{
    // Only the pointer is kept, and it is read after two more loads: LoadProductName must not
    // return storage that LoadTextResource writes to again.
    const wchar_t* name = LoadProductName();
    LoadTextResource(119);
    LoadTextResource(108);
    EXPECT_STREQ(L"Corvane", name);
}

TEST(SetupTitle, IsDisplayNameBlankAndVersionTag)
{
    ComposeSetupTitle();
    EXPECT_STREQ(L"Corvane " CORVANE_VERSION_TAG_W, SetupTitle);
}

TEST(SetupTitle, FormattedEntriesReceiveTheTitle)
{
    ComposeSetupTitle();
    wchar_t output[FORMAT_BUFFER_CHARS];
    bool japanese = driver::JapaneseInterface();
    EXPECT_STREQ(japanese ? L"Corvane " CORVANE_VERSION_TAG_W L" セットアップ ウィザードへようこそ"
                          : L"Welcome to the Corvane " CORVANE_VERSION_TAG_W L" Setup Wizard",
                 FormatWithTitle(107, output));
    EXPECT_STREQ(japanese ? L"Corvane " CORVANE_VERSION_TAG_W L" をインストールしています。"
                          : L"Installing Corvane " CORVANE_VERSION_TAG_W,
                 FormatWithTitle(113, output));
    EXPECT_STREQ(
        japanese
            ? L"Corvane"
              L" " CORVANE_VERSION_TAG_W L" は正しくインストールされました。\n\n終了するには、["
              L"閉じる]をクリックして下さい。"
            : L"Corvane " CORVANE_VERSION_TAG_W L" has been successfully installed.\n\nClick "
              L"\"Close\" to exit.",
        FormatWithTitle(116, output));
}

} // namespace
