// tests/e2e/Inputs.h: the files the build packed into the setup, to compare
// what it installs and shows with.
#pragma once

#include <string>

#include "e2e/Texts.h"

namespace e2e
{

struct InstalledFile
{
    const wchar_t* name;
    bool perLanguage; // an English and a Japanese variant
};

// The installed files, product executable first, uninstaller last.
extern const InstalledFile InstalledFiles[7];

// The build's input for `file` in `language` (CORVANE_PAYLOAD_INPUT_DIR).
std::wstring InputPath(const InstalledFile& file, Language language);
// The sample product program (CORVANE_PRODUCT_EXE).
std::wstring ProductProgramPath();

// The plain text a rich edit control makes of an RTF document, as the licence
// view must show it; empty when the document cannot be read.
std::wstring RtfPlainText(const std::string& rtf);

} // namespace e2e
