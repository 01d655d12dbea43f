// src/install/Install.h: the installation proper.
#pragma once

#include <windows.h>
#include <stddef.h>

#include "common/Common.h" // UninstallKeyPath
#include "common/Owned.h"

// Starts the install worker thread; the result arrives as WM_INSTALL_SUCCEEDED
// or WM_INSTALL_FAILED at WizardWindow. Returns the thread's handle, which the
// caller owns and waits for; NULL when no thread could be started: no result message
// will come then, and the caller shows the failure.
HANDLE StartInstallWorker();

// The thread procedure: installs, waits one second, records its result in
// InstallWorkerResult and then sends the result message to WizardWindow once; exit
// code 1 on success, 0 on failure.
unsigned __stdcall InstallWorker(void* unused);

// Adds the low 32 bits of one file's size to the running total, which wraps
// modulo 2^32 as the uninstall entry's size is a 32-bit figure.
DWORD AddInstalledBytes(DWORD installedBytes, unsigned long long fileSize);

// Writes a shell shortcut at linkPath that opens targetPath; nothing but the
// target is set. Nonzero when the shortcut file was saved. Written through one held
// handle (OpenHeldFile): a file there that is a link or has a second name gets
// nothing, nor does a folder where the user could not write it; the call gives 0.
// A shortcut saved where no file stood stays held in *made (when given), so that a
// failed installation deletes exactly that file again.
struct HeldFile;
int CreateShortcut(const wchar_t* linkPath, const wchar_t* targetPath, HeldFile* made = NULL);

// The settings marker: Install = 1 under HKCU\Software\tolva\Corvane. Open while it
// holds the product key; Close (and destroying it) lets go of whatever it holds.
class ProductSettingsKey
{
  public:
    ProductSettingsKey() {}
    ProductSettingsKey(const ProductSettingsKey&) = delete;
    ProductSettingsKey& operator=(const ProductSettingsKey&) = delete;

    int Open();
    int SetInstallFlag();
    int Close();
    int IsOpen() const
    {
        return key.IsHeld();
    }

  private:
    OwnedKey key;
};

#define UNINSTALL_COMMAND_CHARS 1024

// "uninstaller" "TOLVA_CorvaneVer.1.0.0" "SetupTitle" "CorvaneVer.1.0.0" into
// `output` (UNINSTALL_COMMAND_CHARS characters); 0 when it would not fit.
int FormatUninstallCommandLine(wchar_t* output, const wchar_t* uninstallerPath);

// The installed size in whole KiB, as the uninstall entry records it.
DWORD EstimatedSizeFromBytes(DWORD installedBytes);

// Writes every value of the uninstall entry; nonzero when the uninstall
// key could be created or opened.
int WriteUninstallEntry(const wchar_t* uninstallerPath, const wchar_t* productExePath,
                        DWORD installedBytes);
