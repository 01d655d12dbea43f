// src/install/ShortcutWriter.cpp: one shell shortcut through the shell link object,
// written through one held handle on the file, opened in its held folder, where the
// user could have written it (the folder is the user's).
#include "install/Install.h"

#include "common/Owned.h"
#include "common/Product.h"
#include "common/guard/HeldFile.h"
#include "common/guard/PinnedFolder.h"

#include <objbase.h>
#include <shlobj.h>

// The link object saves into memory; the bytes go through the checked handle only.
static int SaveLinkTo(HANDLE file, const wchar_t* targetPath)
{
    // Released in the reverse order: the stream, the persist interface, the link.
    ComPtr<IShellLinkW> link;
    ComPtr<IPersistStream> persist;
    ComPtr<IStream> stream;
    if (CoCreateInstance(ShellLinkClass, NULL, CLSCTX_INPROC_SERVER, ShellLinkInterface,
                         (void**)link.Receive()) != S_OK)
        return 0;
    // Not consulted: Save alone tells whether a shortcut was written.
    link.Get()->SetPath(targetPath);
    if (link.Get()->QueryInterface(PersistStreamInterface, (void**)persist.Receive()) == S_OK &&
        CreateStreamOnHGlobal(NULL, TRUE, stream.Receive()) == S_OK &&
        persist.Get()->Save(stream.Get(), TRUE) == S_OK)
        return WriteHeldFile(file, stream.Get());
    return 0;
}

int CreateShortcut(const wchar_t* linkPath, const wchar_t* targetPath, HeldFile* made)
{
    HeldFile held;
    if (OpenHeldFile(linkPath, 1, &held) != HeldFileOpened)
        return 0;
    int result;
    {
        // Not needed to go on, but only a successful entry (S_FALSE included) is left
        // again: leaving after RPC_E_CHANGED_MODE would tear down the caller's own
        // apartment.
        ComApartment apartment;
        result = SaveLinkTo(held.file.Get(), targetPath);
    }
    // A link this call could not write is not left empty behind.
    if (!result && held.created)
        DeleteThroughHandle(held.file.Get());
    // A link made new stays held for the caller, who may have to take it away again.
    if (result && held.created && made != NULL)
        MoveHeldFile(made, &held);
    return result;
}
