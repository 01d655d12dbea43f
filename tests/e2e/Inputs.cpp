// tests/e2e/Inputs.cpp: see Inputs.h.
#include "e2e/Inputs.h"

#include <windows.h>
#include <richedit.h>

#include "common/Owned.h"
#include "harness/Driver.h"

namespace e2e
{

// Tells the tests which files the setup installs and where the build's copy of each one lies, and
// turns an RTF document into plain text. The paths come from environment variables. RtfPlainText
// feeds the document to a hidden rich edit control through ReadStream, which keeps its place in a
// StreamSource, and then reads the window's text back.
const InstalledFile InstalledFiles[7] = {
    {L"Corvane.exe", false}, {L"Readme.rtf", true}, {L"License.rtf", true},
    {L"Default.lng", false}, {L"0411.lng", false},  {L"Corvane.chm", true},
    {L"Uninst.exe", false},
};

std::wstring InputPath(const InstalledFile& file, Language language)
{
    std::wstring folder = driver::PathFromEnvironment(L"CORVANE_PAYLOAD_INPUT_DIR");
    if (file.perLanguage)
        folder += std::wstring(L"\\") + LanguageFolder(language);
    return folder + L"\\" + file.name;
}

std::wstring ProductProgramPath()
{
    return driver::PathFromEnvironment(L"CORVANE_PRODUCT_EXE");
}

namespace
{

struct StreamSource
{
    const std::string* bytes;
    size_t offset;
};

// The control calls this until a call yields no bytes. For 10000 bytes and a count of 4096, the
// calls give 4096, 4096, 1808 and then 0.
DWORD CALLBACK ReadStream(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* read)
{
    StreamSource* source = reinterpret_cast<StreamSource*>(cookie);
    size_t left = source->bytes->size() - source->offset;
    size_t take = left < static_cast<size_t>(count) ? left : static_cast<size_t>(count);
    memcpy(buffer, source->bytes->data() + source->offset, take);
    source->offset += take;
    *read = static_cast<LONG>(take);
    return 0;
}

} // namespace

std::wstring RtfPlainText(const std::string& rtf)
{
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    // Loading the library registers the RichEdit20W class, so it stays held until the window is
    // destroyed.
    OwnedModule library(LoadLibraryW((std::wstring(system) + L"\\riched20.dll").c_str()));
    if (!library.IsHeld())
        return L"";
    HWND view = CreateWindowExW(0, L"RichEdit20W", L"", WS_POPUP | ES_MULTILINE | ES_READONLY, 0, 0,
                                400, 300, NULL, NULL, GetModuleHandleW(NULL), NULL);
    std::wstring text;
    if (view != NULL)
    {
        StreamSource source = {&rtf, 0};
        EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(&source), 0, ReadStream};
        SendMessageW(view, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
        text = driver::WindowText(view);
        DestroyWindow(view);
    }
    return text;
}

} // namespace e2e
