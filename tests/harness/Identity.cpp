// tests/harness/Identity.cpp: see Identity.h.
#include "harness/Identity.h"

#include "harness/Driver.h"
#include "corvane_identity.h"

#include <stdio.h>
#include <wchar.h>

namespace identity
{

// Keeps one set of product names for the whole test program and hands out its parts. The set
// starts with this build's values; Adopt can replace it with four values from another tree's file,
// from which Compose derives the rest. Adoption changes the strings that earlier returned
// references point to, so it belongs before the names are first used.
const wchar_t UninstallListPath[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

namespace
{

struct Names
{
    std::wstring maker = CORVANE_MAKER_W;
    std::wstring makerShort = CORVANE_MAKER_SHORT_W;
    std::wstring product = CORVANE_PRODUCT_ID_W;
    std::wstring versionTag = CORVANE_VERSION_TAG_W;
    // Composed from the four above.
    std::wstring title, folder, key, entry, settings;
};

// Must run again whenever one of the four basic names changes. With "Corvane" and "Ver.1.0.0" the
// title has a space between them and the folder has none. The key is built before the entry, which
// contains it.
void Compose(Names& names)
{
    names.title = names.product + L" " + names.versionTag;
    names.folder = names.product + names.versionTag;
    names.key = names.maker + L"_" + names.product + names.versionTag;
    names.entry = std::wstring(UninstallListPath) + L"\\" + names.key;
    names.settings = L"Software\\" + names.makerShort + L"\\" + names.product;
}

Names Defaults()
{
    Names names;
    Compose(names);
    return names;
}

Names& Current()
{
    // Built on the first call, so it is ready even when another file's static initialisation asks
    // for a name.
    static Names names = Defaults();
    return names;
}

// The value of NAME='value' in `text`; false when no line sets it.
bool Setting(const std::string& text, const std::string& name, std::wstring& value)
{
    // The "='" is part of the match, so CORVANE_MAKER does not pick up the CORVANE_MAKER_SHORT
    // line.
    const std::string start = name + "='";
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // With Windows line ends a carriage return would otherwise hide the closing quote.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > start.size() + 1 && line.compare(0, start.size(), start) == 0 &&
            line.back() == '\'')
        {
            value =
                driver::Widen(line.substr(start.size(), line.size() - start.size() - 1).c_str());
            return true;
        }
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return false;
}

} // namespace

bool Adopt(const std::wstring& envFile, std::string& why)
{
    std::string text;
    if (!driver::ReadWholeFile(envFile, text))
    {
        why = "cannot read " + driver::Narrow(envFile);
        return false;
    }
    Names names;
    const struct
    {
        const char* name;
        std::wstring* value;
    } wanted[] = {{"CORVANE_MAKER", &names.maker},
                  {"CORVANE_MAKER_SHORT", &names.makerShort},
                  {"CORVANE_PRODUCT_ID", &names.product},
                  {"CORVANE_VERSION_TAG", &names.versionTag}};
    for (const auto& setting : wanted)
    {
        if (!Setting(text, setting.name, *setting.value))
        {
            why = driver::Narrow(envFile) + " sets no " + setting.name;
            return false;
        }
    }
    Compose(names);
    // Reached only with all four values found; until then they went into a local copy, so a
    // failure leaves the current names alone.
    Current() = names;
    return true;
}

int AdoptFromCommandLine(const char* program, int argc, wchar_t** argv)
{
    // Index 1 follows the program name; with the option and its file taken, the arguments start at
    // 3.
    if (argc < 3 || wcscmp(argv[1], L"--identity") != 0)
        return 1;
    std::string why;
    if (!Adopt(argv[2], why))
    {
        fprintf(stderr, "%s: %s\n", program, why.c_str());
        return -1;
    }
    return 3;
}

const std::wstring& Maker()
{
    return Current().maker;
}

const std::wstring& VersionTag()
{
    return Current().versionTag;
}

const std::wstring& SetupTitle()
{
    return Current().title;
}

const std::wstring& FolderName()
{
    return Current().folder;
}

const std::wstring& UninstallKey()
{
    return Current().key;
}

const std::wstring& UninstallEntryPath()
{
    return Current().entry;
}

std::wstring UninstallKeyPrefix()
{
    return Current().maker + L"_" + Current().product;
}

const std::wstring& SettingsKey()
{
    return Current().settings;
}

} // namespace identity
