// tests/e2e/Texts.h: what the user must read, per interface language.
#pragma once

#include <string>

#include "harness/ExpectedTexts.h"

namespace e2e
{

enum Language
{
    English,
    Japanese
};

// The language this run expects (CORVANE_E2E_LANG "en" or "ja").
Language ExpectedLanguage();
// "en" or "ja": the folder of the language's payload variants.
const wchar_t* LanguageFolder(Language language);

// A string-table entry (103 to 119) as the user sees it in `language`.
std::wstring StringEntry(int id, Language language);
// The same entry with its "%s" replaced by the setup title (expected::SetupTitle()).
std::wstring FormattedEntry(int id, Language language);

// Captions the dialog template gives the buttons.
typedef expected::ButtonCaptions ButtonCaptions;
const ButtonCaptions& Captions(Language language);

} // namespace e2e
