// tests/wizard/InstallDouble.h: a StartInstallWorker that records its calls instead
// of installing, for tests of the wizard alone.
#pragma once

#include "startup/Startup.h"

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
// What StartInstallWorker answers (1: the worker started).
extern int Result;

void Reset();

} // namespace install_double
