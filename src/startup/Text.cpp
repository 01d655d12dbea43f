// src/startup/Text.cpp: string-table loaders and the page-text formatter.
#include "startup/SetupState.h"

#include "common/Strings.h"

// A formatted entry is loaded whole into TextBuffer and its one "%s" becomes the title:
// the page text holds both whole, and the formatting's bound is never what cuts it.
static_assert(TEXT_BUFFER_CHARS + SETUP_TITLE_CHARS <= FORMAT_BUFFER_CHARS,
              "a formatted page text could outgrow FORMAT_BUFFER_CHARS");
// The title is the display name as ProductNameBuffer holds it, a blank and the version
// tag: the longest display name with this tag always fits.
static_assert(PRODUCT_NAME_CHARS + sizeof ProductVersionTag / sizeof ProductVersionTag[0] <=
                  SETUP_TITLE_CHARS,
              "the version tag is too long for the setup's title");

// A missing or empty entry is reported with the system's text for the last error.
static void WarnTextMissing()
{
    DWORD error = GetLastError();
    wchar_t message[1024];
    message[0] = L'\0';
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, NULL, error, 0, message,
                                  sizeof message / sizeof message[0], NULL);
    if (length == 0)
    {
        // The system has no text for this code either: show the code itself.
        wsprintfW(message, L"Error %lu", (unsigned long)error);
    }
    MessageBoxW(NULL, message, NULL, MB_ICONWARNING | MB_OK);
}

static const wchar_t* LoadInto(UINT id, wchar_t* buffer, int count)
{
    if (LoadStringW(GetModuleHandleW(NULL), id, buffer, count) <= 0)
        WarnTextMissing();
    return buffer;
}

const wchar_t* LoadTextResource(UINT id)
{
    TextBuffer[0] = L'\0';
    return LoadInto(id, TextBuffer, TEXT_BUFFER_CHARS);
}

const wchar_t* LoadProductName()
{
    // Not emptied first: every load writes the same entry.
    return LoadInto(IDS_PRODUCT_NAME, ProductNameBuffer, PRODUCT_NAME_CHARS);
}

const wchar_t* FormatWithTitle(UINT id, wchar_t* output)
{
    const wchar_t* format = LoadTextResource(id);
    // The formatted entries hold one "%s" and no other conversion.
    FormatBounded(output, FORMAT_BUFFER_CHARS, format, SetupTitle);
    return output;
}

void ComposeSetupTitle()
{
    // Each piece fits whole (see the checks above).
    CopyBounded(SetupTitle, SETUP_TITLE_CHARS, LoadProductName());
    AppendBounded(SetupTitle, SETUP_TITLE_CHARS, L" ");
    AppendBounded(SetupTitle, SETUP_TITLE_CHARS, ProductVersionTag);
}
