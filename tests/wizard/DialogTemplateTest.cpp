// IDD_WIZARD as compiled into the real Corvane_Setup.exe, read back field by field
// against the table it is written from.
#include "harness/ResourceReader.h"

#include "common/Constants.h"
#include "common/Owned.h"
#include "harness/Driver.h"

#include "wizard.dialog.h"

#include <gtest/gtest.h>

namespace
{

using resources::English;
using resources::Japanese;
// Shared by ClassAtom and the tab-stop test, so both recognise a button by the same ordinal.
const WORD Button = 0x0080;

// The table's UTF-8 caption as the template holds it.
std::wstring Wide(const char* text)
{
    // The 256 places include the terminating null, so a text of up to 255 UTF-16 units fits. A
    // longer one makes the conversion return 0, which fails the expectation just as malformed
    // UTF-8 does.
    wchar_t wide[256];
    // A source length of -1 converts the terminator too and counts it: "Next" returns 5, and the
    // string below is built from 4. An empty caption returns 1 and gives an empty string.
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide, 256);
    EXPECT_GT(length, 0) << "not UTF-8: " << text;
    return length > 0 ? std::wstring(wide, length - 1) : std::wstring();
}

// The atom a predefined class is written as; 0 for a class written by name.
WORD ClassAtom(const char* name)
{
    // The comparison ignores case, so the table may spell a predefined class either way.
    if (lstrcmpiA(name, "Button") == 0)
        return Button;
    if (lstrcmpiA(name, "Static") == 0)
        return 0x0082;
    return 0;
}

// The parameter is the language's index in WizardLanguages.
class DialogTemplate : public ::testing::TestWithParam<int>
{
  protected:
    void SetUp() override
    {
        // The same index later picks the placement and item order, so one parameter selects
        // everything that depends on the language.
        const DialogLanguage& want = WizardLanguages[GetParam()];
        WORD language = MAKELANGID(want.primary, want.sub);
        std::wstring path = driver::PathFromEnvironment(L"CORVANE_SETUP_EXE");
        // Loaded as a data file, the setup program is mapped for its resources without running any
        // of its code.
        module.Reset(LoadLibraryExW(path.c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE));
        ASSERT_NE(nullptr, module.Get()) << driver::Narrow(path);
        bytes = resources::Load(module.Get(), RT_DIALOG, MAKEINTRESOURCEW(IDD_WIZARD), language);
        // A fatal failure in SetUp keeps the test body from running, so the tests never read a
        // template that was not parsed.
        ASSERT_FALSE(bytes.empty()) << "no IDD_WIZARD in language " << language;
        ASSERT_TRUE(resources::ParseExtendedDialog(bytes, dialog));
    }
    OwnedModule module;
    // Kept after parsing because the header test compares its size with the number of bytes
    // parsed.
    std::vector<uint8_t> bytes;
    // The qualification is needed: inside this class the bare name DialogTemplate means the
    // fixture itself.
    resources::DialogTemplate dialog;
};

TEST_P(DialogTemplate, HeaderMatchesTheTable)
{
    // One header serves both languages; of the values compared here, only the caption comes from
    // the language's own entry.
    const DialogHeader& want = WizardDialog;
    EXPECT_EQ(0u, dialog.helpId);
    EXPECT_EQ(want.exStyle, dialog.exStyle);
    EXPECT_EQ(want.style, dialog.style);
    EXPECT_EQ(WIZARD_CONTROLS, dialog.itemCount);
    EXPECT_EQ(want.x, dialog.x);
    EXPECT_EQ(want.y, dialog.y);
    EXPECT_EQ(want.cx, dialog.cx);
    EXPECT_EQ(want.cy, dialog.cy);
    // Neither an ordinal nor a name means the field is absent: no menu, and below, the standard
    // dialog class.
    EXPECT_FALSE(dialog.menu.isOrdinal);
    EXPECT_EQ(L"", dialog.menu.name);
    EXPECT_FALSE(dialog.windowClass.isOrdinal);
    EXPECT_EQ(L"", dialog.windowClass.name);
    EXPECT_EQ(Wide(WizardLanguages[GetParam()].caption), dialog.caption);
    EXPECT_EQ(want.pointSize, dialog.pointSize);
    EXPECT_EQ(want.weight, dialog.weight);
    EXPECT_EQ(want.italic, dialog.italic);
    EXPECT_EQ(want.charset, dialog.charset);
    EXPECT_EQ(Wide(want.typeface), dialog.typeface);
    // Nothing after the last item but its alignment.
    EXPECT_LE(bytes.size() - dialog.bytesParsed, 3u);
}

TEST_P(DialogTemplate, EveryControlMatchesItsRowInTheLanguagesOrder)
{
    const int language = GetParam();
    // Fatal, because the loop indexes the parsed items up to WIZARD_CONTROLS.
    ASSERT_EQ(static_cast<size_t>(WIZARD_CONTROLS), dialog.items.size());
    for (int i = 0; i < WIZARD_CONTROLS; ++i)
    {
        // The table's rows are in one fixed order, and each language lists the rows in the order
        // its template holds them. If order[0] were 3, the first item would be checked against row
        // 3.
        int row = WizardLanguages[language].order[i];
        ASSERT_LT(row, WIZARD_CONTROLS);
        const DialogControl& want = WizardControls[row];
        // Position, size and caption vary by language; id, styles, class and picture are shared by
        // the row.
        const DialogPlace& place = want.place[language];
        const resources::DialogItem& item = dialog.items[i];
        SCOPED_TRACE("item " + std::to_string(i + 1) + ", row " + std::to_string(row));
        EXPECT_EQ(want.id, item.id);
        EXPECT_EQ(0u, item.helpId);
        EXPECT_EQ(want.style, item.style);
        EXPECT_EQ(want.exStyle, item.exStyle);
        EXPECT_EQ(place.x, item.x);
        EXPECT_EQ(place.y, item.y);
        EXPECT_EQ(place.cx, item.cx);
        EXPECT_EQ(place.cy, item.cy);
        // A predefined class must be stored as its atom; 0 sends any other class to the comparison
        // by name.
        if (WORD atom = ClassAtom(want.windowClass))
        {
            EXPECT_TRUE(item.windowClass.isOrdinal);
            EXPECT_EQ(atom, item.windowClass.ordinal);
        }
        else
        {
            EXPECT_FALSE(item.windowClass.isOrdinal);
            // Case matters here: resource compilers upper-case names they do not know.
            EXPECT_EQ(Wide(want.windowClass), item.windowClass.name);
        }
        // A control with a picture holds the picture's resource number where others hold their
        // text, so its caption in the table is not compared.
        if (want.picture != 0)
        {
            EXPECT_TRUE(item.text.isOrdinal);
            EXPECT_EQ(want.picture, item.text.ordinal);
        }
        else
        {
            EXPECT_FALSE(item.text.isOrdinal);
            EXPECT_EQ(Wide(place.caption), item.text.name);
        }
        // No item carries creation data.
        EXPECT_EQ(0, item.extraCount);
    }
}

TEST_P(DialogTemplate, OnlyCancelBackAndNextAreTabStopsInThatOrder)
{
    // Collected in template order, which is the order the Tab key follows, so the single
    // comparison at the end checks both which controls are tab stops and their sequence.
    std::vector<DWORD> tabStops;
    for (const resources::DialogItem& item : dialog.items)
    {
        if (item.style & WS_TABSTOP)
            tabStops.push_back(item.id);
        if (item.windowClass.isOrdinal && item.windowClass.ordinal == Button)
        {
            // The button type is a number in the low bits, not a flag, so it has to be masked out
            // and compared whole. BS_AUTORADIOBUTTON is 9 and shares bit 1 with BS_DEFPUSHBUTTON,
            // so a plain bit test would reject radio buttons.
            EXPECT_NE(static_cast<DWORD>(BS_DEFPUSHBUTTON), item.style & BS_TYPEMASK)
                << "id " << item.id;
        }
    }
    EXPECT_EQ((std::vector<DWORD>{IDCANCEL, IDC_BACK, IDC_NEXT}), tabStops);
}

INSTANTIATE_TEST_SUITE_P(Languages, DialogTemplate,
                         ::testing::Values(DIALOG_ENGLISH, DIALOG_JAPANESE),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Replaces the numeric suffix of the test name, giving for example
                             // Languages/DialogTemplate.HeaderMatchesTheTable/Japanese.
                             return info.param == DIALOG_ENGLISH ? std::string("English")
                                                                 : std::string("Japanese");
                         });

// The parameterised tests ask for one language at a time and would not notice an extra one; this
// lists them all. The comparison also fixes their order.
TEST(DialogLanguages, TheTemplateExistsInEnglishAndJapaneseOnly)
{
    std::wstring path = driver::PathFromEnvironment(L"CORVANE_SETUP_EXE");
    OwnedModule module(LoadLibraryExW(path.c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_NE(nullptr, module.Get());
    EXPECT_EQ((std::vector<WORD>{English, Japanese}),
              resources::Languages(module.Get(), RT_DIALOG, MAKEINTRESOURCEW(IDD_WIZARD)));
}

} // namespace
