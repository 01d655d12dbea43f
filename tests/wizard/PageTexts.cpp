// tests/wizard/PageTexts.cpp: see PageTexts.h. The title is "Corvane Ver.1.0.0".
#include "wizard/PageTexts.h"

#include "wizard/WizardFixture.h"
#include "corvane_identity.h"

namespace wizard_test
{

namespace
{
const Texts English = {
    L"Cancel",
    L"< &Back",
    L"&Next >",
    L"&Close",
    L"&Do not agree",
    L"&Agree",
    {L"Title", L"Welcome to the Corvane " CORVANE_VERSION_TAG_W L" Setup Wizard",
     L"License Article", L"Confirm Installation", L"Installing Corvane " CORVANE_VERSION_TAG_W,
     L"Installation Complete", L"Installation failed."},
    {L"message",
     L"The installer will guide you through the steps required to install "
     L"Corvane " CORVANE_VERSION_TAG_W L" on "
     L"your computer.\n\n\n\n\n\n\n\n",
     L"Please read the license article. And click [next] after clicking [agree] when it is "
     L"agreed to the following conditions. If not click [cancel].",
     L"The installer is ready to install "
     L"Corvane " CORVANE_VERSION_TAG_W L" on your computer.\n\n\nClick \"Next\" "
     L"to start the installation.",
     L"Please wait...",
     L"Corvane"
     L" " CORVANE_VERSION_TAG_W L" has been successfully installed.\n\nClick \"Close\" to exit.",
     L"The error occurred while installing "
     L"Corvane " CORVANE_VERSION_TAG_W L".\n\nClick \"Close\" to exit."},
};

const Texts Japanese = {
    L"キャンセル",
    L"< 戻る(&B)",
    L"次へ(&N) >",
    L"閉じる(&C)",
    L"同意しない(&D)",
    L"同意する(&A)",
    {L"Title", L"Corvane " CORVANE_VERSION_TAG_W L" セットアップ ウィザードへようこそ",
     L"ライセンス条項", L"インストールの確認",
     L"Corvane " CORVANE_VERSION_TAG_W L" をインストールしています。",
     L"インストールが完了しました。", L"インストールが失敗しました。"},
    {L"message",
     L"インストーラは Corvane " CORVANE_VERSION_TAG_W L" "
     L"をコンピュータにインストールするために必要な手順を示します。\n\n\n\n\n\n\n\n",
     L"ライセンス条項をお読みください。以下の条件に同意される場合は[同意する]をクリックしてから["
     L"次へ]をクリックして下さい。その他の場合は[キャンセル]をクリックしてください。",
     L"Corvane " CORVANE_VERSION_TAG_W L" "
     L"をインストールする準備ができました。\n\n\n[次へ]"
     L"をクリックしてインストールを開始して下さい。",
     L"しばらくお待ちください...",
     L"Corvane " CORVANE_VERSION_TAG_W L" "
     L"は正しくインストールされました。\n\n終了するには、[閉じる]をクリックして下さい。",
     L"Corvane " CORVANE_VERSION_TAG_W L" "
     L"のインストール中にエラーが発生しました。\n\n終了するには、[閉じる]をクリックして下さい。"},
};
} // namespace

const Texts& Expected()
{
    return JapaneseInterface() ? Japanese : English;
}

} // namespace wizard_test
