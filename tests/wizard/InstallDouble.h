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
// What the installer answers (1: the worker started; it has ended at once, its handle
// is signalled).
extern int Result;

// The worker's report as the worker makes it: the result recorded, then the message.
void Report(HWND dialog, WizardPage resultPage);
// Only its record, without a message.
void Record(WizardPage resultPage);

// Clears the record and connects the recording installer to the wizard.
void Reset();

} // namespace install_double
