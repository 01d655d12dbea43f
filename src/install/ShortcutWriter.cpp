// src/install/ShortcutWriter.cpp: one shell shortcut through the shell link object,
// written through one held handle on the file, opened in its held folder, where the
// user could have written it (the folder is the user's).
#include "install/Install.h"

#include "common/Common.h"

#include <objbase.h>
#include <shlobj.h>

// The link object saves into memory; the bytes go through the checked handle only.
static int SaveLinkTo(HANDLE file, const wchar_t* targetPath)
{
    IShellLinkW* link = NULL;
    IPersistStream* persist = NULL;
    IStream* stream = NULL;
    int result = 0;
    if (CoCreateInstance(ShellLinkClass, NULL, CLSCTX_INPROC_SERVER, ShellLinkInterface,
                         (void**)&link) == S_OK)
    {
        // Not consulted: Save alone tells whether a shortcut was written.
        link->SetPath(targetPath);
        if (link->QueryInterface(PersistStreamInterface, (void**)&persist) == S_OK &&
            CreateStreamOnHGlobal(NULL, TRUE, &stream) == S_OK &&
            persist->Save(stream, TRUE) == S_OK)
            result = WriteHeldFile(file, stream);
    }
    if (stream != NULL)
        stream->Release();
    if (persist != NULL)
        persist->Release();
    if (link != NULL)
        link->Release();
    return result;
}

int CreateShortcut(const wchar_t* linkPath, const wchar_t* targetPath)
{
    HeldFile held;
    if (OpenHeldFile(linkPath, 1, &held) != HeldFileOpened)
        return 0;
    // Not needed to go on, but only a successful call (S_FALSE included) may be
    // balanced: uninitialising after RPC_E_CHANGED_MODE would tear down the
    // caller's own apartment.
    HRESULT initialised = CoInitialize(NULL);
    int result = SaveLinkTo(held.file, targetPath);
    if (SUCCEEDED(initialised))
        CoUninitialize();
    // A link this call could not write is not left empty behind.
    if (!result && held.created)
        DeleteThroughHandle(held.file);
    CloseHeldFile(&held);
    return result;
}
