// Loads rich edit by its bare name, as a careless program would: the calibration
// that shows a planted DLL is really picked up under the test's search order.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    HMODULE module = LoadLibraryW(L"Riched20.dll");
    if (module != NULL)
        FreeLibrary(module);
    return 0;
}
