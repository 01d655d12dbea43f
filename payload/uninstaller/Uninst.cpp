// payload/uninstaller/Uninst.cpp: the sample uninstaller. For now it only shows the
// arguments it was given, which is the whole contract with the setup.
#include <windows.h>

#include <shellapi.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    wchar_t text[4096];
    text[0] = L'\0';
    size_t used = 0;
    for (int i = 1; arguments != NULL && i < count; ++i)
    {
        // One argument a line, in brackets so that blanks stay visible; cut, never overrun.
        const wchar_t* parts[] = {L"[", arguments[i], L"]\r\n"};
        for (int p = 0; p < 3; ++p)
            for (const wchar_t* c = parts[p]; *c != L'\0' && used + 1 < 4096; ++c)
                text[used++] = *c;
        text[used] = L'\0';
    }
    if (count <= 1)
        lstrcpynW(text, L"(no arguments)", 4096);
    MessageBoxW(NULL, text, L"Corvane Uninstall", MB_OK | MB_ICONINFORMATION);
    if (arguments != NULL)
        LocalFree(arguments);
    return 0;
}
