// src/install/ShortcutWriter.cpp: one shell shortcut through the shell link object.
#include "install/Install.h"

#include "common/Common.h"

#include <objbase.h>
#include <shlobj.h>

int CreateShortcut(const wchar_t* linkPath, const wchar_t* targetPath)
{
    IShellLinkW* link = NULL;
    IPersistFile* file = NULL;
    int result = 0;

    // Not needed to go on, but only a successful call (S_FALSE included) may be
    // balanced: uninitialising after RPC_E_CHANGED_MODE would tear down the
    // caller's own apartment.
    HRESULT initialised = CoInitialize(NULL);
    if (CoCreateInstance(ShellLinkClass, NULL, CLSCTX_INPROC_SERVER, ShellLinkInterface,
                         (void**)&link) == S_OK)
    {
        // Not consulted: Save alone tells whether a shortcut was written.
        link->SetPath(targetPath);
        if (link->QueryInterface(PersistFileInterface, (void**)&file) == S_OK)
            result = file->Save(linkPath, TRUE) == S_OK ? 1 : 0;
    }
    if (file != NULL)
        file->Release();
    if (link != NULL)
        link->Release();
    if (SUCCEEDED(initialised))
        CoUninitialize();
    return result;
}
