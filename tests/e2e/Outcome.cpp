// tests/e2e/Outcome.cpp: see Outcome.h.
#include "e2e/Outcome.h"

#include <shlobj.h>

#include <algorithm>

#include "common/Constants.h"
#include "e2e/Inputs.h"
#include "e2e/Machine.h"
#include "harness/Driver.h"
#include "corvane_identity.h"

namespace e2e
{

namespace
{

// Checks what a setup run left behind against what it should have left: installed files against
// their inputs, a shortcut's target, and two registry records. The checks keep no state between
// calls. The file and uninstall checks gather their differences in one string and fail at the end,
// while the shortcut and marker checks return at the first mismatch. Expected registry values are
// written as ExpectedValue rows, which Encode turns into the type and raw bytes that ReadKey
// delivers, so both sides compare directly and Describe can print either. InstalledBytes supplies
// the size that the uninstall record must state.
bool SamePath(const std::wstring& a, const std::wstring& b)
{
    return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

// One expected registry value in readable form. `type` decides which of `text` and `number`
// counts; Encode ignores the other, so rows fill it with an empty string or 0.
struct ExpectedValue
{
    const wchar_t* name;
    DWORD type;
    std::wstring text; // REG_SZ
    DWORD number;      // REG_DWORD
};

// Puts a value into words for a failure message. A REG_DWORD is read as a number only when it
// holds exactly four bytes; any other size falls through to the last form, which prints just type
// and size.
std::string Describe(const RegistryValue& value)
{
    if (value.type == REG_SZ)
    {
        // The length comes from the byte count, because stored text need not end in a null.
        // Printing through c_str() then stops at the first null, so a missing terminator shows
        // only in the byte count: "TOLVA" is 12 bytes with it and 10 without.
        std::wstring text(reinterpret_cast<const wchar_t*>(value.data.data()),
                          value.data.size() / sizeof(wchar_t));
        return "REG_SZ of " + std::to_string(value.data.size()) + " bytes \"" +
               driver::Narrow(text.c_str()) + "\"";
    }
    if (value.type == REG_DWORD && value.data.size() == 4)
        return "REG_DWORD " + std::to_string(*reinterpret_cast<const DWORD*>(value.data.data()));
    return "type " + std::to_string(value.type) + " of " + std::to_string(value.data.size()) +
           " bytes";
}

// Gives the exact bytes the registry should hold. Every type other than REG_SZ is encoded as the
// four bytes of `number`, so a new kind of row needs a branch of its own here.
RegistryValue Encode(const ExpectedValue& expected)
{
    RegistryValue value;
    value.type = expected.type;
    if (expected.type == REG_SZ)
    {
        // The terminating null is stored with the text.
        const BYTE* bytes = reinterpret_cast<const BYTE*>(expected.text.c_str());
        // The + 1 takes in the null: "TOLVA" becomes (5 + 1) * 2 = 12 bytes, and the same text
        // stored without its null compares as different.
        value.data.assign(bytes, bytes + (expected.text.size() + 1) * sizeof(wchar_t));
    }
    else
    {
        const BYTE* bytes = reinterpret_cast<const BYTE*>(&expected.number);
        value.data.assign(bytes, bytes + sizeof(DWORD));
    }
    return value;
}

} // namespace

// An input that cannot be read adds nothing to the sum; InstalledFilesMatchInputs is the check
// that reports it.
unsigned long InstalledBytes(Language language)
{
    unsigned long total = 0;
    for (const InstalledFile& file : InstalledFiles)
    {
        std::string bytes;
        if (driver::ReadWholeFile(InputPath(file, language), bytes))
            total += static_cast<unsigned long>(bytes.size());
    }
    return total;
}

::testing::AssertionResult InstalledFilesMatchInputs(Language language)
{
    std::string problems;
    std::vector<std::wstring> expectedNames;
    for (const InstalledFile& file : InstalledFiles)
    {
        // Recorded before either file is read, so a file skipped by a `continue` below still
        // counts as expected when the folder listing is compared.
        expectedNames.push_back(file.name);
        std::wstring installed = InstallFolder() + L"\\" + file.name;
        std::string input, output;
        if (!driver::ReadWholeFile(InputPath(file, language), input))
        {
            problems += "\n  no input " + driver::Narrow(InputPath(file, language));
            continue;
        }
        if (!driver::ReadWholeFile(installed, output))
        {
            problems += "\n  " + driver::Narrow(file.name) + " is not installed";
            continue;
        }
        if (output != input)
            problems += "\n  " + driver::Narrow(file.name) + " (" + std::to_string(output.size()) +
                        " bytes) differs from " + driver::Narrow(InputPath(file, language)) + " (" +
                        std::to_string(input.size()) + " bytes)";
        DWORD attributes = GetFileAttributesW(installed.c_str());
        if (attributes & FILE_ATTRIBUTE_READONLY)
            problems += "\n  " + driver::Narrow(file.name) + " is read-only";
    }
    // The vectors are compared element by element, so both must be in the same order; this relies
    // on ListFolder returning its names sorted likewise. A missing, extra or differently cased
    // name makes them unequal.
    std::sort(expectedNames.begin(), expectedNames.end());
    std::vector<std::wstring> names = driver::ListFolder(InstallFolder());
    if (names != expectedNames)
    {
        problems += "\n  the install folder holds:";
        for (const std::wstring& name : names)
            problems += " " + driver::Narrow(name);
    }
    if (problems.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << driver::Narrow(InstallFolder()) << ":" << problems;
}

::testing::AssertionResult ShortcutPointsAtProduct(int csidl)
{
    std::wstring link = ShortcutPath(csidl);
    if (!driver::FileExists(link))
        return ::testing::AssertionFailure() << "no shortcut " << driver::Narrow(link);
    // A shortcut that exists but cannot be read gives an empty target, which fails the comparison
    // below and is reported as pointing at "".
    std::wstring target = ShortcutTarget(link);
    std::wstring product = InstallFolder() + L"\\Corvane.exe";
    if (!SamePath(target, product))
        return ::testing::AssertionFailure()
               << driver::Narrow(link) << " points at \"" << driver::Narrow(target)
               << "\", not at \"" << driver::Narrow(product) << "\"";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SettingsMarkerIsSet()
{
    RegistryValues values;
    if (!ReadKey(HKEY_CURRENT_USER, SettingsKeyPath(), values))
        return ::testing::AssertionFailure()
               << "no key HKCU\\" << driver::Narrow(SettingsKeyPath());
    // Type and bytes must both match, so a REG_SZ "1" would fail. Other values in the key are
    // ignored, which lets the reinstall test keep its own `Language` value there.
    ExpectedValue install = {L"Install", REG_DWORD, L"", 1};
    RegistryValue expected = Encode(install);
    auto found = values.find(L"Install");
    if (found == values.end())
        return ::testing::AssertionFailure() << "no value Install";
    if (found->second.type != expected.type || found->second.data != expected.data)
        return ::testing::AssertionFailure()
               << "Install is " << Describe(found->second) << ", expected " << Describe(expected);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult UninstallEntryMatches(Language language, bool exactlyEleven)
{
    (void)language; // the title reads the same in both languages
    RegistryValues values;
    if (!ReadKey(HKEY_LOCAL_MACHINE, UninstallKeyPath(), values))
        return ::testing::AssertionFailure()
               << "no key HKLM\\" << driver::Narrow(UninstallKeyPath());
    std::wstring folder = InstallFolder();
    // Four quoted fields with one space between them, the form SplitQuotedFields takes apart. The
    // text is compared byte for byte, so even a second space would count as a difference.
    std::wstring commandLine = L"\"" + folder +
                               L"\\Uninst.exe\" \"TOLVA_Corvane" CORVANE_VERSION_TAG_W L"\" \"" +
                               expected::SetupTitle() + L"\" \"Corvane" CORVANE_VERSION_TAG_W L"\"";
    // EstimatedSize is in whole kilobytes, rounded down by the shift: 5000 bytes >> 10 gives 4.
    const ExpectedValue table[] = {
        {L"DisplayName", REG_SZ, expected::SetupTitle(), 0},
        {L"UninstallString", REG_SZ, commandLine, 0},
        {L"DisplayVersion", REG_SZ, CORVANE_VERSION_TAG_W, 0},
        {L"Publisher", REG_SZ, L"TOLVA", 0},
        {L"DisplayIcon", REG_SZ, folder + L"\\Corvane.exe", 0},
        {L"HelpLink", REG_SZ, PublisherUrl, 0},
        {L"URLInfoAbout", REG_SZ, PublisherUrl, 0},
        {L"URLUpdateInfo", REG_SZ, PublisherUrl, 0},
        {L"NoModify", REG_DWORD, L"", 1},
        {L"NoRepair", REG_DWORD, L"", 1},
        {L"EstimatedSize", REG_DWORD, L"", static_cast<DWORD>(InstalledBytes(language) >> 10)},
    };
    std::string problems;
    for (const ExpectedValue& row : table)
    {
        RegistryValue expected = Encode(row);
        auto found = values.find(row.name);
        if (found == values.end())
            problems += "\n  no value " + driver::Narrow(row.name);
        else if (found->second.type != expected.type || found->second.data != expected.data)
            problems += "\n  " + driver::Narrow(row.name) + " is " + Describe(found->second) +
                        ", expected " + Describe(expected);
        // Erased even when its data was wrong, so that what remains in `values` afterwards is
        // exactly the values with no row in the table.
        if (found != values.end())
            values.erase(found);
    }
    if (exactlyEleven)
    {
        for (const auto& extra : values)
            problems += "\n  a twelfth value " + driver::Narrow(extra.first);
    }
    if (problems.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "HKLM\\" << driver::Narrow(UninstallKeyPath()) << ":" << problems;
}

// Walks the text one field at a time. For `"a" "b"`, the first field ends at index 2 and `at`
// becomes 3; the space there is skipped, the second field ends at 6, and `at` = 7 ends the loop.
// There is no escape for a quote inside a field. On false, `fields` may still hold those read
// before the bad spot.
bool SplitQuotedFields(const std::wstring& commandLine, std::vector<std::wstring>& fields)
{
    fields.clear();
    size_t at = 0;
    while (at < commandLine.size())
    {
        if (!fields.empty())
        {
            if (commandLine[at] != L' ')
                return false;
            ++at;
        }
        // The bounds test catches a trailing space: skipping it leaves `at` at the end with no
        // field to follow.
        if (at >= commandLine.size() || commandLine[at] != L'"')
            return false;
        size_t end = commandLine.find(L'"', at + 1);
        if (end == std::wstring::npos)
            return false;
        // The length leaves out both quotes, so `""` yields an empty field rather than a failure.
        fields.push_back(commandLine.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    // Empty text never enters the loop and is refused here.
    return !fields.empty();
}

} // namespace e2e
