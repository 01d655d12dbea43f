// What an installation left behind, checked the same way by every worker test.
#pragma once

#include "InstallTestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

// A fresh machine state for each test: no installation, new work files.
class WorkerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        PrepareSetupState();
        RemoveInstallation();
        installedBytes = PrepareWorkFolder(0);
    }
    unsigned installedBytes = 0;
};

// Runs the worker and expects one result message, wParam and lParam 0, no
// sooner than a second after the worker started.
void RunWorkerExpecting(UINT message);
// The first `count` payload items are installed with content of `round`, the rest absent.
void ExpectInstalledItems(int count, int round);
void ExpectShortcuts(bool programs, bool desktop);
void ExpectNoRegistryData();
// The whole successful installation of work files of `round`.
void ExpectCompleteInstallation(int round, unsigned installedBytes);
// Whether a file of that name lies anywhere under `folder`.
bool FoundUnder(const std::wstring& folder, const wchar_t* name);
