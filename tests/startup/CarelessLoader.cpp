// Loads rich edit by its bare name, as a careless program would: the calibration
// that shows a planted DLL is really picked up under the test's search order. Its
// exit code is the Windows version it was shown, (major << 8) | minor, so that a
// test knows which version Wine reported to the programs beside it.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    HMODULE module = LoadLibraryW(L"Riched20.dll");
    if (module != NULL)
        FreeLibrary(module);
    OSVERSIONINFOW info;
    ZeroMemory(&info, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(info);
    GetVersionExW(&info);
    return (int)((info.dwMajorVersion << 8) | info.dwMinorVersion);
}
