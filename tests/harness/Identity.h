// tests/harness/Identity.h: the product's names as the setup under test carries them:
// this build's (corvane_identity.h) unless a driver adopted another tree's, read from
// its identity.env, to install or remove that tree's setup (scripts/run.sh --tree).
#pragma once

#include <string>

namespace identity
{

// Takes CORVANE_MAKER, CORVANE_MAKER_SHORT, CORVANE_PRODUCT_ID and CORVANE_VERSION_TAG
// from a tree's identity.env (KEY='value' lines); false, with why, when the file cannot
// be read or lacks one of them (then nothing changes).
bool Adopt(const std::wstring& envFile, std::string& why);
// A driver's command line, PROGRAM [--identity ENV-FILE] ARGUMENTS...: adopts the file
// when given and returns the index of the first of the ARGUMENTS; -1 when the file
// cannot be adopted, having written why to stderr after `program`'s name.
int AdoptFromCommandLine(const char* program, int argc, wchar_t** argv);

const std::wstring& Maker();      // "TOLVA"
const std::wstring& VersionTag(); // "Ver.1.0.0"
// "Corvane Ver.1.0.0": the wizard's caption, the shortcuts' names, the uninstall
// entry's display name and the uninstaller's caption.
const std::wstring& SetupTitle();
const std::wstring& FolderName();   // "CorvaneVer.1.0.0", in the maker's folder
const std::wstring& UninstallKey(); // "TOLVA_CorvaneVer.1.0.0"
// The programs' uninstall entries, relative to HKEY_LOCAL_MACHINE, and this one's.
extern const wchar_t UninstallListPath[];
const std::wstring& UninstallEntryPath();
// "TOLVA_Corvane": what every version's uninstall key starts with.
std::wstring UninstallKeyPrefix();
// "Software\tolva\Corvane", in HKEY_CURRENT_USER: one for every version.
const std::wstring& SettingsKey();

} // namespace identity
