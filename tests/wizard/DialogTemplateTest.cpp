// IDD_WIZARD as compiled into the real Corvane_Setup.exe, read back field by field.
#include "wizard/ResourceReader.h"

#include "common/Constants.h"
#include "harness/Driver.h"

#include <gtest/gtest.h>

namespace
{

const WORD English = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
const WORD Japanese = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);

struct ExpectedItem
{
    DWORD id;
    WORD classAtom; // 0: the class is the name below
    const wchar_t* className;
    const wchar_t* english;
    const wchar_t* japanese;
    WORD textOrdinal; // nonzero: the text is this resource ordinal
    DWORD style, exStyle;
    short x, y, cx, cy;
};

const DWORD NoId = 0xFFFFFFFF;
const WORD Button = 0x0080, Static = 0x0082;

// The English order; the Japanese template moves the line above the buttons.
const ExpectedItem Items[13] = {
    {1006, Button, nullptr, L"&Do not agree", L"同意しない(&D)", 0, 0x40000009, 0, 11, 177, 59, 10},
    {1007, Button, nullptr, L"&Agree", L"同意する(&A)", 0, 0x40000009, 0, 79, 177, 60, 10},
    {2, Button, nullptr, L"Cancel", L"キャンセル", 0, 0x50010000, 0, 67, 198, 58, 16},
    {1003, Button, nullptr, L"< &Back", L"< 戻る(&B)", 0, 0x50010300, 0, 136, 198, 58, 16},
    {1004, Button, nullptr, L"&Next >", L"次へ(&N) >", 0, 0x50010300, 0, 203, 198, 58, 16},
    {NoId, Static, nullptr, L"", L"", 0, 0x50000006, 0, 0, 0, 270, 39},
    {1001, Static, nullptr, L"Title", L"Title", 0, 0x50020000, 0, 9, 6, 221, 29},
    {1002, Static, nullptr, L"message", L"message", 0, 0x50020000, 0x20, 9, 44, 253, 132},
    {NoId, Static, nullptr, L"", L"", 0, 0x50000010, 0, 0, 192, 272, 1},
    {NoId, Static, nullptr, L"", L"", 0, 0x50000010, 0, 0, 39, 272, 1},
    {1008, Static, nullptr, L"message", L"message", 0, 0x50020000, 0x20, 9, 45, 249, 22},
    {1005, 0, L"RichEdit20W", L"", L"", 0, 0x50A01804, 0, 6, 72, 257, 101},
    {NoId, Static, nullptr, nullptr, nullptr, 119, 0x5000000E, 0, 239, 6, 24, 21},
};
const int LineAboveButtons = 8;
const int EnglishOrder[13] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const int JapaneseOrder[13] = {0, 1, 2, 3, 4, 8, 5, 6, 7, 9, 10, 11, 12};

class DialogTemplate : public ::testing::TestWithParam<WORD>
{
  protected:
    void SetUp() override
    {
        std::wstring path =
            driver::WindowsPathFromUnix(driver::Narrow(driver::Environment(L"CORVANE_SETUP_EXE")));
        module = LoadLibraryExW(path.c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, module) << driver::Narrow(path);
        bytes = resources::Load(module, RT_DIALOG, MAKEINTRESOURCEW(IDD_WIZARD), GetParam());
        ASSERT_FALSE(bytes.empty()) << "no IDD_WIZARD in language " << GetParam();
        ASSERT_TRUE(resources::ParseExtendedDialog(bytes, dialog));
    }
    void TearDown() override
    {
        if (module != NULL)
            FreeLibrary(module);
    }
    HMODULE module = NULL;
    std::vector<uint8_t> bytes;
    resources::DialogTemplate dialog;
};

TEST_P(DialogTemplate, HeaderIsTheExtendedWizardHeader)
{
    EXPECT_EQ(0u, dialog.helpId);
    EXPECT_EQ(0u, dialog.exStyle);
    EXPECT_EQ(0x80C800C8u, dialog.style);
    EXPECT_EQ(13, dialog.itemCount);
    EXPECT_EQ(0, dialog.x);
    EXPECT_EQ(0, dialog.y);
    EXPECT_EQ(271, dialog.cx);
    EXPECT_EQ(220, dialog.cy);
    EXPECT_FALSE(dialog.menu.isOrdinal);
    EXPECT_EQ(L"", dialog.menu.name);
    EXPECT_FALSE(dialog.windowClass.isOrdinal);
    EXPECT_EQ(L"", dialog.windowClass.name);
    EXPECT_EQ(L"Title", dialog.caption);
    EXPECT_EQ(9, dialog.pointSize);
    EXPECT_EQ(400, dialog.weight);
    EXPECT_EQ(0, dialog.italic);
    EXPECT_EQ(1, dialog.charset);
    EXPECT_EQ(L"MS Shell Dlg", dialog.typeface);
    // Nothing after the last item but its alignment.
    EXPECT_LE(bytes.size() - dialog.bytesParsed, 3u);
}

TEST_P(DialogTemplate, EveryControlMatchesItsRow)
{
    bool japanese = GetParam() == Japanese;
    const int* order = japanese ? JapaneseOrder : EnglishOrder;
    ASSERT_EQ(13u, dialog.items.size());
    for (int i = 0; i < 13; ++i)
    {
        const ExpectedItem& want = Items[order[i]];
        const resources::DialogItem& item = dialog.items[i];
        SCOPED_TRACE("item " + std::to_string(i + 1) + ", id " + std::to_string((int)want.id));
        EXPECT_EQ(want.id, item.id);
        EXPECT_EQ(0u, item.helpId);
        EXPECT_EQ(want.style, item.style);
        EXPECT_EQ(want.exStyle, item.exStyle);
        short cx = want.cx;
        if (japanese && want.id == IDC_DISAGREE)
            cx = 60;
        EXPECT_EQ(want.x, item.x);
        EXPECT_EQ(want.y, item.y);
        EXPECT_EQ(cx, item.cx);
        EXPECT_EQ(want.cy, item.cy);
        if (want.classAtom != 0)
        {
            EXPECT_TRUE(item.windowClass.isOrdinal);
            EXPECT_EQ(want.classAtom, item.windowClass.ordinal);
        }
        else
        {
            EXPECT_FALSE(item.windowClass.isOrdinal);
            // Case matters here: resource compilers upper-case names they do not know.
            EXPECT_EQ(std::wstring(want.className), item.windowClass.name);
        }
        if (want.textOrdinal != 0)
        {
            EXPECT_TRUE(item.text.isOrdinal);
            EXPECT_EQ(want.textOrdinal, item.text.ordinal);
        }
        else
        {
            EXPECT_FALSE(item.text.isOrdinal);
            EXPECT_EQ(std::wstring(japanese ? want.japanese : want.english), item.text.name);
        }
        EXPECT_EQ(0, item.extraCount);
    }
}

TEST_P(DialogTemplate, OnlyCancelBackAndNextAreTabStopsInThatOrder)
{
    std::vector<DWORD> tabStops;
    for (const resources::DialogItem& item : dialog.items)
    {
        if (item.style & WS_TABSTOP)
            tabStops.push_back(item.id);
        if (item.windowClass.isOrdinal && item.windowClass.ordinal == Button)
            EXPECT_NE(static_cast<DWORD>(BS_DEFPUSHBUTTON), item.style & BS_TYPEMASK)
                << "id " << item.id;
    }
    EXPECT_EQ((std::vector<DWORD>{IDCANCEL, IDC_BACK, IDC_NEXT}), tabStops);
}

INSTANTIATE_TEST_SUITE_P(Languages, DialogTemplate, ::testing::Values(English, Japanese),
                         [](const ::testing::TestParamInfo<WORD>& info) {
                             return info.param == English ? std::string("English")
                                                          : std::string("Japanese");
                         });

TEST(DialogLanguages, TheTemplateExistsInEnglishAndJapaneseOnly)
{
    std::wstring path =
        driver::WindowsPathFromUnix(driver::Narrow(driver::Environment(L"CORVANE_SETUP_EXE")));
    HMODULE module = LoadLibraryExW(path.c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, module);
    EXPECT_EQ((std::vector<WORD>{English, Japanese}),
              resources::Languages(module, RT_DIALOG, MAKEINTRESOURCEW(IDD_WIZARD)));
    FreeLibrary(module);
}

} // namespace
