// The uninstaller's texts through its own loaders, in the interface language of the
// run (LANG picks it under Wine), and the pending box's list.
#include "uninstaller/Uninstaller.h"

#include "harness/Driver.h"
#include "harness/ExpectedTexts.h"

#include <gtest/gtest.h>

#include <string>
#include "corvane_identity.h"

namespace
{

const expected::UninstallerTexts& Wanted()
{
    return driver::JapaneseInterface() ? expected::JapaneseUninstallerTexts
                                       : expected::EnglishUninstallerTexts;
}

TEST(UninstallerText, EveryBoxTextReadsAsItsLanguageColumn)
{
    wchar_t title[TITLE_CHARS];
    ASSERT_NE(0, ComposeProductTitle(title));
    EXPECT_STREQ(expected::UninstallerCaption(), title);
    const struct
    {
        UINT id;
        const wchar_t* text;
    } entries[] = {
        {IDS_U_CONFIRM, Wanted().confirm},
        {IDS_U_DONE, Wanted().done},
        {IDS_U_PENDING, Wanted().pending},
        {IDS_U_RUNNING, Wanted().running},
        {IDS_U_BADARGS, Wanted().badArguments},
        {IDS_U_INCOMPLETE, Wanted().incomplete},
        {IDS_U_BUSY, Wanted().busy},
    };
    for (const auto& entry : entries)
    {
        wchar_t text[MESSAGE_CHARS];
        ASSERT_NE(0, LoadMessageText(entry.id, title, text)) << entry.id;
        EXPECT_STREQ(entry.text, text) << entry.id;
    }
}

TEST(UninstallerText, PendingBoxListsOneWaitingFilePerLine)
{
    PendingFiles pending;
    pending.count = 2;
    CopyBounded(pending.paths[0], PATH_CHARS,
                L"C:\\Program Files\\TOLVA\\Corvane" CORVANE_VERSION_TAG_W L"\\Corvane.exe");
    CopyBounded(pending.paths[1], PATH_CHARS,
                L"C:\\Program Files\\TOLVA\\Corvane" CORVANE_VERSION_TAG_W L"\\Readme.rtf");
    wchar_t text[MESSAGE_CHARS];
    ASSERT_NE(0, FormatPendingText(L"Heading:", &pending, text));
    EXPECT_STREQ(
        L"Heading:\nC:\\Program Files\\TOLVA\\Corvane" CORVANE_VERSION_TAG_W L"\\Corvane.exe\n"
        L"C:\\Program Files\\TOLVA\\Corvane" CORVANE_VERSION_TAG_W L"\\Readme.rtf",
        text);

    // Every entry at its longest fits beside the longest heading.
    pending.count = PAYLOAD_FILE_COUNT;
    std::wstring longest(PATH_CHARS - 1, L'p');
    for (int i = 0; i < PAYLOAD_FILE_COUNT; ++i)
        CopyBounded(pending.paths[i], PATH_CHARS, longest.c_str());
    ASSERT_NE(0, FormatPendingText(Wanted().pending, &pending, text));
    EXPECT_EQ(wcslen(Wanted().pending) + PAYLOAD_FILE_COUNT * PATH_CHARS, wcslen(text));

    // A text that would not fit is refused whole, never cut.
    std::wstring heading(MESSAGE_CHARS - PAYLOAD_FILE_COUNT * PATH_CHARS, L'h');
    EXPECT_EQ(0, FormatPendingText(heading.c_str(), &pending, text));
    EXPECT_EQ(L'\0', text[0]);
}

// The lists stay within their arrays and the box: a path past the waiting files' bound
// is refused, an item past the left items' bound still makes the result incomplete,
// and every item the removal can leave, at its longest, fits beside the heading.
TEST(UninstallerText, TheListsKeepTheirBoundsAndFitTheBox)
{
    PendingFiles pending;
    pending.count = 0;
    for (int i = 0; i < PAYLOAD_FILE_COUNT; ++i)
        EXPECT_NE(0, AddPendingFile(&pending, L"C:\\waiting"));
    EXPECT_EQ(0, AddPendingFile(&pending, L"C:\\one too many"));
    EXPECT_EQ(PAYLOAD_FILE_COUNT, pending.count);

    LeftItems left;
    ZeroMemory(&left, sizeof(left));
    std::wstring longest(PATH_CHARS - 1, L'l');
    for (int i = 0; i < LEFT_ITEMS; ++i)
        AddLeftItem(&left, longest.c_str());
    EXPECT_EQ(LEFT_ITEMS, left.count);
    AddLeftItem(&left, L"C:\\one too many");
    EXPECT_EQ(LEFT_ITEMS, left.count);
    EXPECT_EQ(1, left.unlisted);
    wchar_t text[MESSAGE_CHARS];
    ASSERT_NE(0, FormatLeftText(Wanted().incomplete, &left, text));
    EXPECT_EQ(wcslen(Wanted().incomplete) + LEFT_ITEMS * PATH_CHARS, wcslen(text));

    // One that does not fit a path is not listed, but the result is incomplete.
    LeftItems overlong;
    ZeroMemory(&overlong, sizeof(overlong));
    std::wstring tooLong(PATH_CHARS, L'x');
    AddLeftItem(&overlong, tooLong.c_str());
    EXPECT_EQ(0, overlong.count);
    EXPECT_NE(0, AnythingLeft(&overlong));
}

} // namespace
