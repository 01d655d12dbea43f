// tests/e2e/Outcome.h: what a finished installation must have produced.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/Texts.h"

namespace e2e
{

// The install folder holds the payload's files and nothing else, each equal byte
// for byte to its input in `language`, none read-only.
::testing::AssertionResult InstalledFilesMatchInputs(Language language);
// Sum of the inputs' sizes in `language`.
unsigned long InstalledBytes(Language language);

// The shortcut in the Start-menu programs (or desktop) folder points at the
// installed Corvane.exe.
::testing::AssertionResult ShortcutPointsAtProduct(int csidl);

// HKCU\Software\tolva\Corvane holds Install = 1 (REG_DWORD).
::testing::AssertionResult SettingsMarkerIsSet();

// The uninstall entry: at least the values the setup writes, each with its type, byte
// count and data (others are reported when `exactlyEleven`).
::testing::AssertionResult UninstallEntryMatches(Language language, bool exactlyEleven);

// `"a" "b" "c"` into its fields; false when the text is not of that form.
bool SplitQuotedFields(const std::wstring& commandLine, std::vector<std::wstring>& fields);

} // namespace e2e
