// tests/wizard/InstallDouble.h: an installer that records its calls instead of
// installing, connected to the wizard for tests of the wizard alone.
#pragma once

#include "wizard/Wizard.h"

#include <string>

namespace install_double
{

struct Call
{
    WizardPage page;    // CurrentPage when the worker was started
    bool cancelEnabled; // the three buttons at that moment
    bool backEnabled;
    bool nextEnabled;
    std::wstring titleText; // IDC_TITLE at that moment
};

extern int Calls;
extern Call LastCall;
// What the installer answers (1: the worker started).
extern int Result;

// Clears the record and connects the recording installer to the wizard.
void Reset();

} // namespace install_double
