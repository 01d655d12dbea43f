// tests/wizard/PageTexts.h: what each page must read, in both languages.
#pragma once

#include "harness/ExpectedTexts.h"

namespace wizard_test
{

struct Texts
{
    expected::ButtonCaptions buttons;
    const wchar_t* close;    // what Next reads on the last two pages
    const wchar_t* title[7]; // by page, [0] is the template's placeholder
    const wchar_t* body[7];  // IDC_MESSAGE, but [2] is IDC_LICENSE_PROMPT
};

const Texts& Expected(); // in the interface language of this run

} // namespace wizard_test
