// src/startup/Text.cpp: string-table loaders and the page-text formatter.
#include "startup/SetupState.h"

#include "common/Strings.h"

// A missing or empty entry is reported with the system's text for the last error.
static void WarnTextMissing()
{
    DWORD error = GetLastError();
    wchar_t message[1024];
    message[0] = L'\0';
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, NULL, error, 0, message, 1024, NULL);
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
    // The formatted entries hold one "%s" and at most 1023 characters, and the
    // title at most 41, so the 2048-character bound is never reached.
    FormatBounded(output, FORMAT_BUFFER_CHARS, format, SetupTitle);
    return output;
}

void ComposeSetupTitle()
{
    // The display name holds at most 31 characters, so the 64 are never reached.
    CopyBounded(SetupTitle, SETUP_TITLE_CHARS, LoadProductName());
    AppendBounded(SetupTitle, SETUP_TITLE_CHARS, L" ");
    AppendBounded(SetupTitle, SETUP_TITLE_CHARS, ProductVersionTag);
}
