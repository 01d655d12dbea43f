// tests/harness/ExpectedTexts.cpp: see ExpectedTexts.h.
#include "harness/ExpectedTexts.h"
#include "harness/Identity.h"
#include "corvane_identity.h"

namespace expected
{

// Holds the texts a test expects to read, in English and Japanese, and finds them by id. Text
// searches the table up to the entry with id 0, so new entries belong before that one; Formatted
// builds on Text and fills in the title. That title comes from the identity in use and follows an
// adopted one, while the uninstaller texts take their version from a macro when they are compiled.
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
     L"ライセンス条項をお読みください。以下の条件に同意される場合は[同意する]をクリックしてか"
     L"ら[次へ]をクリックして下さい。その他の場合は[キャンセル]をクリックしてください。"},
    {111, L"Confirm Installation", L"インストールの確認"},
    {112,
     L"The installer is ready to install %s on your computer.\n\n\nClick \"Next\" to start "
     L"the installation.",
     L"%s をインストールする準備ができました。\n\n\n[次へ]をクリックしてインストールを開始し"
     L"て下さい。"},
    {113, L"Installing %s", L"%s をインストールしています。"},
    {114, L"Please wait...", L"しばらくお待ちください..."},
    {115, L"Installation Complete", L"インストールが完了しました。"},
    {116, L"%s has been successfully installed.\n\nClick \"Close\" to exit.",
     L"%s は正しくインストールされました。\n\n終了するには、[閉じる]をクリックして下さい。"},
    {117, L"Installation failed.", L"インストールが失敗しました。"},
    {118, L"The error occurred while installing %s.\n\nClick \"Close\" to exit.",
     L"%s のインストール中にエラーが発生しました。\n\n終了するには、[閉じる]をクリックして"
     L"下さい。"},
    {119, L"Running.Can not be installed.", L"起動中です。インストールできません。"},
    {120,
     L"Another installation or removal of Corvane is running. Wait until it has finished, then "
     L"try again.",
     L"Corvane の別のインストールまたは削除が実行中です。終了するまで待ってから、もう一度お試し"
     L"ください。"},
    {0, nullptr, nullptr},
};

// The values go by position: back, next, cancel, disagree, agree. All have the same type, so a
// swapped pair would still compile. The "&" marks the access key and is part of the caption.
extern const ButtonCaptions EnglishCaptions = {L"< &Back", L"&Next >", L"Cancel", L"&Do not agree",
                                               L"&Agree"};
extern const ButtonCaptions JapaneseCaptions = {L"< 戻る(&B)", L"次へ(&N) >", L"キャンセル",
                                                L"同意しない(&D)", L"同意する(&A)"};

// Also filled by position, in the order of the struct's fields. Neighbouring literals join into
// one text and only a comma ends a field; a lost comma would merge two texts and leave `busy`
// null.
extern const UninstallerTexts EnglishUninstallerTexts = {
    L"Do you want to remove Corvane " CORVANE_VERSION_TAG_W L" from your computer?",
    L"Corvane " CORVANE_VERSION_TAG_W L" was removed from your computer.",
    L"Corvane"
    L" " CORVANE_VERSION_TAG_W L" was removed from your computer. These items will be removed when "
    L"Windows restarts:",
    L"Corvane is running. Close it and try again.",
    L"This uninstaller was started with a command line that does not belong to this "
    L"installation. Nothing was removed.",
    L"Corvane " CORVANE_VERSION_TAG_W L" could not be removed completely. These items are left:",
    L"An installation or another removal of Corvane is running. Nothing was removed. Wait until "
    L"it has finished, then try again.",
};
extern const UninstallerTexts JapaneseUninstallerTexts = {
    L"Corvane " CORVANE_VERSION_TAG_W L" をコンピュータから削除しますか？",
    L"Corvane " CORVANE_VERSION_TAG_W L" はコンピュータから削除されました。",
    L"Corvane " CORVANE_VERSION_TAG_W L" はコンピュータから削除されました。次の項目は Windows "
    L"の再起動時に削除されます:",
    L"Corvane が実行中です。終了してから、もう一度お試しください。",
    L"このアンインストーラーは、このインストールのものではないコマンドラインで起動されました。"
    L"何も削除されていません。",
    L"Corvane " CORVANE_VERSION_TAG_W L" を完全には削除できませんでした。次の項目が残っています:",
    L"Corvane のインストールまたは別の削除が実行中です。何も削除されていません。終了するまで待って"
    L"から、もう一度お試しください。",
};

const wchar_t* UninstallerCaption()
{
    // The pointer belongs to the identity's own string. Ask again after identity::Adopt instead of
    // keeping it.
    return identity::SetupTitle().c_str();
}

const wchar_t* SetupTitle()
{
    return identity::SetupTitle().c_str();
}

const wchar_t* Text(int id, bool japanese)
{
    // Id 105 in English gives "&Close". Id 106 is not in the table and gives null, as does 0,
    // because the loop ends before comparing it.
    for (const Entry* entry = Entries; entry->id != 0; ++entry)
    {
        if (entry->id == id)
            return japanese ? entry->japanese : entry->english;
    }
    return nullptr;
}

std::wstring Formatted(int id, bool japanese)
{
    const wchar_t* entry = Text(id, japanese);
    // A std::wstring must not be built from a null pointer. The substitute text makes an unknown
    // id show up in a failed comparison.
    std::wstring text = entry != nullptr ? entry : L"(no such entry)";
    size_t at = text.find(L"%s");
    // Only the first "%s" is replaced, and 2 is its length. For 113 in English it is found at 11,
    // giving "Installing " and the title; a text without it, such as 114, stays unchanged.
    if (at != std::wstring::npos)
        text.replace(at, 2, SetupTitle());
    return text;
}

} // namespace expected
