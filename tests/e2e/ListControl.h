// tests/e2e/ListControl.h: whether Wine's `uninstaller --list` can show an entry
// here at all. Wine 8 prints the list into a file; Wine 10 prints nothing there, not
// even for other programs' entries, so what it leaves out proves nothing.
#pragma once

#include <string>

namespace e2e
{

// Lists the installed programs with a control entry of the test's own added, and
// removes the entry again: true when the listing shows it.
bool ProgramListShowsAControlEntry();
// Says in the test's output that a check could not be made here, and why.
void NotMeaningfulHere(const std::string& why);

} // namespace e2e
