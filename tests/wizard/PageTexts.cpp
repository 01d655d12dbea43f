// tests/wizard/PageTexts.cpp: see PageTexts.h. Every text comes from the harness's one
// table of what the user reads (harness/ExpectedTexts.h).
#include "wizard/PageTexts.h"

#include "harness/Driver.h"
#include "harness/ExpectedTexts.h"
#include "wizard/WizardFixture.h"

namespace wizard_test
{

namespace
{

// The string-table entries of each page's title and text, by page.
const int TitleEntries[7] = {0, 107, 109, 111, 113, 115, 117};
const int BodyEntries[7] = {0, 108, 110, 112, 114, 116, 118};

// The texts of one language, kept for the life of the test program.
struct Language
{
    std::wstring titles[7], bodies[7], close;
    Texts texts;

    explicit Language(bool japanese)
    {
        close = expected::Formatted(105, japanese);
        // [0]: the template's own placeholders, shown before the first page is set.
        titles[0] = L"Title";
        bodies[0] = L"message";
        for (int page = 1; page < 7; ++page)
        {
            titles[page] = expected::Formatted(TitleEntries[page], japanese);
            bodies[page] = expected::Formatted(BodyEntries[page], japanese);
        }
        texts.buttons = japanese ? expected::JapaneseCaptions : expected::EnglishCaptions;
        texts.close = close.c_str();
        for (int page = 0; page < 7; ++page)
        {
            texts.title[page] = titles[page].c_str();
            texts.body[page] = bodies[page].c_str();
        }
    }
};

} // namespace

const Texts& Expected()
{
    static const Language English(false), Japanese(true);
    return driver::JapaneseInterface() ? Japanese.texts : English.texts;
}

} // namespace wizard_test
