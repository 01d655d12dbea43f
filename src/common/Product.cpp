// src/common/Product.cpp: the product's files, folders and running test, as the
// setup installs them and the uninstaller removes them.
#include "common/Product.h"

#include "common/Owned.h"
#include "common/Strings.h"

#include <shlobj.h>

// The product executable comes first (shortcut target, uninstall icon) and the
// uninstaller last (the uninstall command names it).
const wchar_t* const PayloadFileNames[PAYLOAD_FILE_COUNT + 1] = {
    L"Corvane.exe", L"Readme.rtf",  L"License.rtf", L"Default.lng",
    L"0411.lng",    L"Corvane.chm", L"Uninst.exe",  NULL,
};

const GUID ShellLinkClass = {
    0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const GUID ShellLinkInterface = {
    0x000214F9, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const GUID PersistFileInterface = {
    0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const GUID PersistStreamInterface = {
    0x00000109, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The caller owns the mutex only from its making until this returns.
int ProductIsRunning()
{
    OwnedHandle mutex(CreateMutexW(NULL, TRUE, ProductMutexName));
    DWORD error = GetLastError();
    // Whatever kept the mutex from being made: it may be the product's under another
    // account's protection, or an object of another kind that holds the name so that
    // the product's own mutex cannot be found. Either way the product may run.
    if (!mutex.IsHeld())
        return 1;
    if (error == ERROR_ALREADY_EXISTS)
    {
        // Left open on purpose: a run that finds the product refuses and ends, and the
        // handle goes with the process.
        mutex.Release();
        return 1;
    }
    return 0;
}

// A lookup that fails leaves the buffer undefined: it must never be used then.
int GetShellFolder(int folder, wchar_t* out)
{
    out[0] = L'\0';
    if (SHGetFolderPathW(NULL, folder, NULL, SHGFP_TYPE_CURRENT, out) != S_OK)
    {
        out[0] = L'\0';
        return 0;
    }
    return out[0] != L'\0';
}

int ComposeMakerFolder(wchar_t* out, const wchar_t* programFiles)
{
    return JoinPath(out, PATH_CHARS, programFiles, MakerName);
}

int ComposeInstallFolder(wchar_t* out, const wchar_t* programFiles)
{
    wchar_t maker[PATH_CHARS];
    return ComposeMakerFolder(maker, programFiles) &&
           JoinPath(out, PATH_CHARS, maker, ProductFolderName);
}

int ComposeShortcutPath(wchar_t* out, int folder, const wchar_t* title)
{
    return GetShellFolder(folder, out) && AppendBounded(out, PATH_CHARS, L"\\") &&
           AppendBounded(out, PATH_CHARS, title) && AppendBounded(out, PATH_CHARS, L".lnk");
}
