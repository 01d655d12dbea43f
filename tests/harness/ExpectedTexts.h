// tests/harness/ExpectedTexts.h: the string table and the button captions as the
// user must read them, in English and Japanese; the one copy every test compares with.
#pragma once

#include <string>

namespace expected
{

struct Entry
{
    int id;
    const wchar_t* english;
    const wchar_t* japanese;
};

// Entries 103 to 119, closed by an entry with id 0.
extern const Entry Entries[];
// The entry's text, or null when the table has no such id.
const wchar_t* Text(int id, bool japanese);
// The window caption, the shortcut names and the uninstall display name, of the
// identity in use (harness/Identity.h).
const wchar_t* SetupTitle();
// The entry with its "%s" replaced by the setup title, as the user reads it.
std::wstring Formatted(int id, bool japanese);

// Captions the dialog template gives the buttons.
struct ButtonCaptions
{
    const wchar_t* back;
    const wchar_t* next;
    const wchar_t* cancel;
    const wchar_t* disagree;
    const wchar_t* agree;
};
extern const ButtonCaptions EnglishCaptions;
extern const ButtonCaptions JapaneseCaptions;

// The uninstaller's boxes as the user reads them (this build's title filled in).
struct UninstallerTexts
{
    const wchar_t* confirm;
    const wchar_t* done;
    const wchar_t* pending; // followed by a line feed and the waiting files
    const wchar_t* running;
    const wchar_t* badArguments;
    const wchar_t* incomplete; // followed by a line feed and the items left
    const wchar_t* busy;
};
extern const UninstallerTexts EnglishUninstallerTexts;
extern const UninstallerTexts JapaneseUninstallerTexts;
// The caption of every uninstaller box, in both languages, of the identity in use.
const wchar_t* UninstallerCaption();

} // namespace expected
