// src/install/Install.h: the installation proper.
#pragma once

#include <windows.h>

// Starts the install worker thread; the result arrives as WM_INSTALL_SUCCEEDED
// or WM_INSTALL_FAILED at WizardWindow.
int StartInstallWorker();
