// src/uninstaller/Text.cpp: the uninstaller's texts and boxes. The caption is the
// product title from this program's own string table, never from an argument.
#include "uninstaller/Text.h"
#include "uninstaller/Result.h"

#include "common/Constants.h"
#include "common/Product.h"
#include "common/Strings.h"

// Turns entries of the program's string table into titles, messages and path lists, and shows them
// in boxes. A caller composes the title first, since LoadMessageText puts it into the message and
// the box takes it as caption. For a list, the loaded message becomes the heading and FormatLines
// adds the paths below it. The loaders and formatters return 0 on failure.
#define NAME_CHARS 32

// An entry of one language's string table, read from its block directly.
static int LoadStringIn(LANGID language, UINT id, wchar_t* out, size_t count)
{
    out[0] = L'\0';
    // LoadStringW takes no language, so the block is found by hand. A block holds 16 strings and
    // blocks count from 1: id 201 is in block 13, at index 9.
    HRSRC block =
        FindResourceExW(NULL, (LPCWSTR)RT_STRING, MAKEINTRESOURCEW(id / 16 + 1), language);
    HGLOBAL loaded = block != NULL ? LoadResource(NULL, block) : NULL;
    const WORD* entry = loaded != NULL ? (const WORD*)LockResource(loaded) : NULL;
    if (entry == NULL)
        return 0;
    // Each entry is a length word followed by that many characters, so an empty one is a single
    // zero word and the step is 1.
    for (UINT i = 0; i < id % 16; ++i)
        entry += *entry + 1;
    size_t length = *entry;
    // A length equal to `count` is refused too, because the stored text has no terminator and one
    // must still fit.
    if (length == 0 || length >= count)
        return 0;
    CopyMemory(out, entry + 1, length * sizeof(wchar_t));
    out[length] = L'\0';
    return 1;
}

static int TitleFromName(const wchar_t* name, wchar_t* out)
{
    return CopyBounded(out, TITLE_CHARS, name) && AppendBounded(out, TITLE_CHARS, L" ") &&
           AppendBounded(out, TITLE_CHARS, ProductVersionTag);
}

int ComposeProductTitle(wchar_t* out)
{
    wchar_t name[NAME_CHARS];
    out[0] = L'\0';
    return LoadStringW(GetModuleHandleW(NULL), IDS_U_PRODUCT_NAME, name, NAME_CHARS) > 0 &&
           TitleFromName(name, out);
}

int ComposeProductTitleIn(LANGID language, wchar_t* out)
{
    wchar_t name[NAME_CHARS];
    out[0] = L'\0';
    return LoadStringIn(language, IDS_U_PRODUCT_NAME, name, NAME_CHARS) && TitleFromName(name, out);
}

int LoadMessageText(UINT id, const wchar_t* title, wchar_t* out)
{
    wchar_t format[MESSAGE_CHARS];
    out[0] = L'\0';
    if (LoadStringW(GetModuleHandleW(NULL), id, format, MESSAGE_CHARS) <= 0)
        return 0;
    // The entry itself is the format and the title its only argument, so an entry must not ask for
    // a second one.
    return FormatBounded(out, MESSAGE_CHARS, format, title);
}

int ShowUninstallerBox(const wchar_t* text, const wchar_t* title, UINT style)
{
    return MessageBoxW(NULL, text, title, style);
}

int ShowMessage(UINT id, const wchar_t* title, UINT style)
{
    wchar_t text[MESSAGE_CHARS];
    // A missing entry still brings up a box, with empty text, as LoadMessageText clears the buffer
    // before loading.
    LoadMessageText(id, title, text);
    return ShowUninstallerBox(text, title, style);
}

static int FormatLines(const wchar_t* heading, const wchar_t (*lines)[PATH_CHARS], int count,
                       wchar_t* out)
{
    if (!CopyBounded(out, MESSAGE_CHARS, heading))
        return 0;
    for (int i = 0; i < count; ++i)
    {
        // The line feed goes before each path, so the text never ends in a spare one.
        if (!AppendBounded(out, MESSAGE_CHARS, L"\n") ||
            !AppendBounded(out, MESSAGE_CHARS, lines[i]))
            return 0;
    }
    return 1;
}

int FormatPendingText(const wchar_t* pendingText, const PendingFiles* pending, wchar_t* out)
{
    // Keeps the loop inside the array even if `count` is too large; a negative one lists nothing.
    int count = pending->count < PAYLOAD_FILE_COUNT ? pending->count : PAYLOAD_FILE_COUNT;
    return FormatLines(pendingText, pending->paths, count, out);
}

int FormatLeftText(const wchar_t* heading, const LeftItems* left, wchar_t* out)
{
    int count = left->count < LEFT_ITEMS ? left->count : LEFT_ITEMS;
    return FormatLines(heading, left->items, count, out);
}
