// Loads rich edit by its bare name, as a careless program would: the calibration
// that shows a planted DLL is really picked up under the test's search order. Its
// exit code is the Windows version it was shown, (major << 8) | minor, so that a
// test knows which version Wine reported to the programs beside it.
#include <windows.h>

#include "common/Owned.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    // Loaded and let go at once: what counts is whether the planted copy was picked up.
    OwnedModule module(LoadLibraryW(L"Riched20.dll"));
    module.Reset(NULL);
    OSVERSIONINFOW info;
    ZeroMemory(&info, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(info);
    GetVersionExW(&info);
    return (int)((info.dwMajorVersion << 8) | info.dwMinorVersion);
}
