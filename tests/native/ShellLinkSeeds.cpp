// tests/native/ShellLinkSeeds.cpp: writes a starting corpus for the link reader's fuzz
// target: Wine's links of fixtures/ and built links of each kind, each prefixed with
// the buffer-size byte.
#include <stdio.h>

#include <string>

#include "SeedFile.h"
#include "ShellLinkFixture.h"

// A fixture that could not be read is no seed. The first byte asks for the full buffer.
static bool WriteLink(const std::string& folder, const char* name, const std::string& link)
{
    return !link.empty() && WriteSeed(folder, name, '\0', link);
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: shell_link_fuzz_seeds FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    linkfixture::LinkLayout ansi;
    ansi.ansiBase = "C:\\Program Files\\TOLVA\\";
    ansi.ansiSuffix = "Corvane.exe";
    linkfixture::LinkLayout unicode;
    unicode.idList = false;
    unicode.unicode = true;
    unicode.unicodeLabel = true;
    unicode.ansiBase = "C:\\A";
    unicode.unicodeBase = u"C:\\\u00C5\\";
    unicode.unicodeSuffix = u"b.exe";
    bool ok =
        WriteLink(folder, "wine-setup-win64", linkfixture::ReadFixture("wine-setup-win64.lnk")) &&
        WriteLink(folder, "wine-setup-win32", linkfixture::ReadFixture("wine-setup-win32.lnk")) &&
        WriteLink(folder, "wine-item-id-list-only",
                  linkfixture::ReadFixture("wine-item-id-list-only.lnk")) &&
        WriteLink(folder, "ansi-suffix", linkfixture::BuildLink(ansi).bytes) &&
        WriteLink(folder, "unicode", linkfixture::BuildLink(unicode).bytes);
    return ok ? 0 : 1;
}
