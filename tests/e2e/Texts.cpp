// tests/e2e/Texts.cpp: see Texts.h.
#include "e2e/Texts.h"

#include "harness/Driver.h"
#include "harness/ExpectedTexts.h"

namespace e2e
{

// Turns the language this run expects into the matching harness texts; only the exact value "ja"
// selects Japanese, and anything else, an unset variable included, means English.
Language ExpectedLanguage()
{
    return driver::Environment(L"CORVANE_E2E_LANG") == L"ja" ? Japanese : English;
}

const wchar_t* LanguageFolder(Language language)
{
    return language == Japanese ? L"ja" : L"en";
}

std::wstring StringEntry(int id, Language language)
{
    const wchar_t* text = expected::Text(id, language == Japanese);
    // A std::wstring must not be built from null, so a missing entry becomes readable text.
    return text != nullptr ? text : L"(no such entry)";
}

std::wstring FormattedEntry(int id, Language language)
{
    return expected::Formatted(id, language == Japanese);
}

const ButtonCaptions& Captions(Language language)
{
    return language == Japanese ? expected::JapaneseCaptions : expected::EnglishCaptions;
}

} // namespace e2e
