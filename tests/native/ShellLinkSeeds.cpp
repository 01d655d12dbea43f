// tests/native/ShellLinkSeeds.cpp: writes a starting corpus for the link reader's fuzz
// target: Wine's links of fixtures/ and built links of each kind, each prefixed with
// the buffer-size byte.
#include <stdio.h>

#include <string>

#include "ShellLinkFixture.h"

static bool WriteSeed(const std::string& folder, const char* name, const std::string& link)
{
    // A fixture that could not be read is no seed.
    if (link.empty())
        return false;
    std::string path = folder + "/" + name;
    FILE* file = fopen(path.c_str(), "wb");
    if (file == NULL)
        return false;
    std::string bytes = std::string(1, '\0') + link;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && ok;
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: shell_link_fuzz_seeds FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    linkfixture::LinkSpec ansi;
    ansi.ansiBase = "C:\\Program Files\\TOLVA\\";
    ansi.ansiSuffix = "Corvane.exe";
    linkfixture::LinkSpec unicode;
    unicode.idList = false;
    unicode.unicode = true;
    unicode.unicodeLabel = true;
    unicode.ansiBase = "C:\\A";
    unicode.unicodeBase = u"C:\\\u00C5\\";
    unicode.unicodeSuffix = u"b.exe";
    bool ok =
        WriteSeed(folder, "wine-setup-win64", linkfixture::ReadFixture("wine-setup-win64.lnk")) &&
        WriteSeed(folder, "wine-setup-win32", linkfixture::ReadFixture("wine-setup-win32.lnk")) &&
        WriteSeed(folder, "wine-item-id-list-only",
                  linkfixture::ReadFixture("wine-item-id-list-only.lnk")) &&
        WriteSeed(folder, "ansi-suffix", linkfixture::BuildLink(ansi).bytes) &&
        WriteSeed(folder, "unicode", linkfixture::BuildLink(unicode).bytes);
    return ok ? 0 : 1;
}
