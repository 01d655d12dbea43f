// A stand-in for a DLL planted beside a program: it records that it was loaded.
#include <windows.h>

#include "common/Owned.h"

// When the process attaches, it builds a marker path from the module's own full path and creates
// an empty file there, so a load leaves a trace on disk that outlasts the process.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
    {
        wchar_t path[MAX_PATH + 16];
        DWORD length = GetModuleFileNameW(instance, path, MAX_PATH);
        if (length > 0 && length < MAX_PATH)
        {
            lstrcatW(path, L".txt");
            // "...\riched20.dll.txt" becomes "...\planted-riched20.dll.txt"
            wchar_t* name = path + lstrlenW(path);
            // Walks back to just after the last backslash, so name points at the file name, ".txt"
            // included.
            while (name > path && name[-1] != L'\\')
                --name;
            wchar_t marker[MAX_PATH + 32];
            // lstrcpynW counts the terminator, so the + 1 keeps the whole folder part with its
            // final backslash.
            lstrcpynW(marker, path, static_cast<int>(name - path) + 1);
            lstrcatW(marker, L"planted-");
            lstrcatW(marker, name);
            OwnedHandle file(CreateFileW(marker, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, NULL));
        }
    }
    return TRUE;
}
