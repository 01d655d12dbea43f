// src/uninstaller/Text.h: the uninstaller's texts (string table, chosen by the
// platform's language) and its message boxes.
#pragma once

#include <windows.h>

#include "uninstaller/UninstallerIds.h"

#define TITLE_CHARS 64
#define MESSAGE_CHARS 4096

// The product title "Corvane Ver.1.0.0" into `out` (TITLE_CHARS) in the interface
// language; in an explicit language (LANGID) for the command-line check. 0 when the
// entry is missing.
int ComposeProductTitle(wchar_t* out);
int ComposeProductTitleIn(LANGID language, wchar_t* out);
// An entry into `out` (MESSAGE_CHARS) with its "%s" replaced by the title.
int LoadMessageText(UINT id, const wchar_t* title, wchar_t* out);
// Shows a box of the uninstaller: no owner, the title as caption.
int ShowUninstallerBox(const wchar_t* text, const wchar_t* title, UINT style);
// The entry `id` (LoadMessageText) in such a box.
int ShowMessage(UINT id, const wchar_t* title, UINT style);
