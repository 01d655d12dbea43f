// tests/payload/SamplePayloadTest.cpp: the sample payload's own programs and documents
// do what the setup's tests rely on.
#include <gtest/gtest.h>

#include <richedit.h>

#include "TestFiles.h"
#include "common/Owned.h"
#include "harness/Driver.h"
#include "harness/ExpectedTexts.h"
#include "corvane_identity.h"

namespace
{

std::wstring Input(const wchar_t* name)
{
    return testfiles::PayloadInput() + L"\\" + name;
}

TEST(SamplePayload, TheProductHoldsItsMutexWhileItsWindowIsOpen)
{
    driver::Process product = driver::Start(Input(L"Corvane.exe"));
    ASSERT_NE(nullptr, product.process.Get());
    HWND window = driver::WaitForProcessWindow(product.id, L"CorvaneMainWindow", 30000);
    ASSERT_NE(nullptr, window);
    OwnedHandle mutex(OpenMutexW(SYNCHRONIZE, FALSE, L"Corvane_Mutex"));
    EXPECT_NE(nullptr, mutex.Get());
    mutex.Reset(NULL); // the name must go with the product, not stay held here
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(0, driver::WaitForExit(product, 30000));
    driver::Close(product);
    OwnedHandle left(OpenMutexW(SYNCHRONIZE, FALSE, L"Corvane_Mutex"));
    EXPECT_EQ(nullptr, left.Get());
}

TEST(SamplePayload, TheUninstallerRefusesToRunOutsideItsInstallFolder)
{
    // The registered fields, but started from the build's payload folder: nothing of
    // an installation is touched, and the box says so.
    driver::Process uninstaller =
        driver::Start(Input(L"Uninst.exe"), L"\"TOLVA_Corvane" CORVANE_VERSION_TAG_W L"\" "
                                            L"\"Corvane"
                                            L" " CORVANE_VERSION_TAG_W L"\" "
                                            L"\"Corvan"
                                            L"e" CORVANE_VERSION_TAG_W L"\"");
    ASSERT_NE(nullptr, uninstaller.process.Get());
    HWND box = driver::WaitForProcessWindow(uninstaller.id, L"#32770", 30000);
    ASSERT_NE(nullptr, box);
    driver::MessageBoxView view = driver::ReadMessageBox(box);
    EXPECT_EQ(std::wstring(expected::UninstallerCaption()), view.caption);
    EXPECT_EQ(std::wstring(expected::EnglishUninstallerTexts.badArguments), view.text);
    driver::Click(box, IDOK);
    EXPECT_EQ(2, driver::WaitForExit(uninstaller, 30000));
    driver::Close(uninstaller);
}

struct StreamSource
{
    std::string bytes;
    size_t position;
};

DWORD CALLBACK ReadRtf(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given)
{
    StreamSource* source = reinterpret_cast<StreamSource*>(cookie);
    size_t count = source->bytes.size() - source->position;
    if (count > static_cast<size_t>(wanted))
        count = static_cast<size_t>(wanted);
    memcpy(buffer, source->bytes.data() + source->position, count);
    source->position += count;
    *given = static_cast<LONG>(count);
    return 0;
}

struct RtfCase
{
    const wchar_t* file;
    const wchar_t* title; // the first paragraph, set in bold
    const wchar_t* phrase;
    bool japaneseSpacing; // no blank beside a Latin word, where the view would break the line
};

TEST(SamplePayload, TheDocumentsReadAsFormattedText)
{
    OwnedModule library(LoadLibraryW(L"riched20.dll"));
    ASSERT_NE(nullptr, library.Get());
    const RtfCase cases[] = {
        {L"en\\License.rtf", L"Corvane Software License Agreement", L"I agree", false},
        {L"en\\Readme.rtf", L"Corvane Ver.1.0.0 Readme", L"Corvane.chm", false},
        {L"ja\\License.rtf", L"Corvaneソフトウェア使用許諾契約書", L"「同意する」", true},
        {L"ja\\Readme.rtf", L"Corvane Ver.1.0.0 お読みください", L"ありがとうございます", false},
    };
    for (const RtfCase& c : cases)
    {
        HWND edit = CreateWindowExW(0, L"RichEdit20W", L"", WS_POPUP | ES_MULTILINE, 0, 0, 400, 300,
                                    NULL, NULL, GetModuleHandleW(NULL), NULL);
        ASSERT_NE(nullptr, edit);
        StreamSource source = {testfiles::ReadBytes(Input(c.file)), 0};
        EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(&source), 0, ReadRtf};
        SendMessageW(edit, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
        std::wstring text = driver::WindowText(edit);
        // Read as RTF: no control words show, and the text came through its code page.
        EXPECT_EQ(std::wstring::npos, text.find(L"\\rtf")) << driver::Narrow(c.file);
        EXPECT_EQ(0u, text.find(c.title)) << driver::Narrow(c.file);
        EXPECT_NE(std::wstring::npos, text.find(c.phrase)) << driver::Narrow(c.file);
        for (size_t i = 1; c.japaneseSpacing && i + 1 < text.size(); ++i)
        {
            // "1. " opens a numbered clause; a blank between a Latin and a Japanese
            // character is what must not be there.
            bool latinBefore = text[i - 1] < 0x80 && iswalpha(text[i - 1]);
            bool latinAfter = text[i + 1] < 0x80 && iswalpha(text[i + 1]);
            EXPECT_FALSE(text[i] == L' ' && ((latinBefore && text[i + 1] >= 0x3000) ||
                                             (latinAfter && text[i - 1] >= 0x3000)))
                << driver::Narrow(c.file) << ": a blank at " << i;
        }

        CHARFORMAT2W format;
        ZeroMemory(&format, sizeof(format));
        format.cbSize = sizeof(format);
        SendMessageW(edit, EM_SETSEL, 0, 3);
        SendMessageW(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        EXPECT_TRUE(format.dwEffects & CFE_BOLD) << driver::Narrow(c.file);
        DestroyWindow(edit);
    }
}

TEST(SamplePayload, TheHelpFilesAreCompiledHtmlHelp)
{
    for (const wchar_t* file : {L"en\\Corvane.chm", L"ja\\Corvane.chm"})
        EXPECT_EQ(0u, testfiles::ReadBytes(Input(file)).rfind("ITSF", 0)) << driver::Narrow(file);
}

} // namespace
