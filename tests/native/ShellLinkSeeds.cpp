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
    // The item list leading elsewhere than the link info, and links anchored to folders.
    linkfixture::LinkLayout elsewhere;
    elsewhere.ansiBase = "C:\\Program Files\\TOLVA\\Corvane.exe";
    elsewhere.listPath = u"C:\\windows\\notepad.exe";
    linkfixture::LinkLayout known;
    known.windowsItems = true;
    known.ansiBase = "C:\\Program Files\\TOLVA\\Corvane.exe";
    known.extraData = linkfixture::KnownFolderBlock(
        linkfixture::KnownFolderId,
        static_cast<uint32_t>(20 + 0x19 +
                              linkfixture::FileSystemItem(u"Program Files", false, true).size()));
    linkfixture::LinkLayout special = known;
    special.windowsItems = false;
    special.extraData = linkfixture::SpecialFolderBlock(
        linkfixture::SpecialFolderId,
        static_cast<uint32_t>(20 + 0x19 +
                              linkfixture::FileSystemItem(u"Program Files", false, false).size()));
    linkfixture::LinkLayout environment = known;
    environment.extraData = std::string("\x14\0\0\0\x01\0\0\xA0", 8) + std::string(12, 'C');
    bool ok =
        WriteLink(folder, "wine-setup-win64", linkfixture::ReadFixture("wine-setup-win64.lnk")) &&
        WriteLink(folder, "wine-setup-win32", linkfixture::ReadFixture("wine-setup-win32.lnk")) &&
        WriteLink(folder, "wine-item-id-list-only",
                  linkfixture::ReadFixture("wine-item-id-list-only.lnk")) &&
        WriteLink(folder, "ansi-suffix", linkfixture::BuildLink(ansi).bytes) &&
        WriteLink(folder, "unicode", linkfixture::BuildLink(unicode).bytes) &&
        WriteLink(folder, "list-elsewhere", linkfixture::BuildLink(elsewhere).bytes) &&
        WriteLink(folder, "known-folder", linkfixture::BuildLink(known).bytes) &&
        WriteLink(folder, "special-folder", linkfixture::BuildLink(special).bytes) &&
        WriteLink(folder, "environment", linkfixture::BuildLink(environment).bytes);
    return ok ? 0 : 1;
}
