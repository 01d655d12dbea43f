// tests/wizard/PageTexts.h: what each page must read, in both languages.
#pragma once

#include <string>

namespace wizard_test
{

struct Texts
{
    const wchar_t* cancel;
    const wchar_t* back;
    const wchar_t* next;
    const wchar_t* close;
    const wchar_t* disagree;
    const wchar_t* agree;
    const wchar_t* title[7]; // by page, [0] is the template's placeholder
    const wchar_t* body[7];  // IDC_MESSAGE, but [2] is IDC_LICENSE_PROMPT
};

const Texts& Expected(); // in the interface language of this run

} // namespace wizard_test
