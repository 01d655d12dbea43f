// src/common/LateBound.cpp: the one table of late-bound system functions.
#include "common/LateBound.h"

#include "common/Owned.h"
#include "common/System.h"

namespace
{

enum LateBoundSource
{
    LoadedAlready,   // kernel32 or ntdll, which every process has loaded
    FromSystemFolder // loaded by full path from the system folder, held for the process
};

struct LateBoundEntry
{
    const wchar_t* module;
    const char* name;
    LateBoundSource source;
};

// Columns in the comment: the first Windows that has the function; what happens without it.
const LateBoundEntry LateBoundTable[BoundFunctionCount] = {
    // XP SP1; the current folder stays in the search path (the preloads cover it).
    {L"kernel32.dll", "SetDllDirectoryW", LoadedAlready},
    // 7 with KB2533623, 8; the system DLLs are preloaded by full path instead.
    {L"kernel32.dll", "SetDefaultDllDirectories", LoadedAlready},
    // Vista; a held file's place is judged by its reparse tag alone.
    {L"kernel32.dll", "GetFinalPathNameByHandleW", LoadedAlready},
    // XP (2000's ntdll has none for programs); GetVersionExW answers.
    {L"ntdll.dll", "RtlGetVersion", LoadedAlready},
    // 2000; paths are folded with CharUpperBuffW.
    {L"ntdll.dll", "RtlUpcaseUnicodeChar", LoadedAlready},
    // 2000; no pinned folder is made, no held file opened.
    {L"ntdll.dll", "NtCreateFile", LoadedAlready},
    // 2000; a held file counts as not opened.
    {L"ntdll.dll", "NtQueryInformationFile", LoadedAlready},
    // 2000; nothing is deleted or renamed through its handle (the call fails).
    {L"ntdll.dll", "NtSetInformationFile", LoadedAlready},
    // 2000; an empty key is not deleted (reported as not done).
    {L"ntdll.dll", "NtDeleteKey", LoadedAlready},
    // XP, as SystemFunction036; the base provider's CryptGenRandom fills instead.
    {L"advapi32.dll", "SystemFunction036", FromSystemFolder},
    // XP; the pages keep the plain dialog background.
    {L"uxtheme.dll", "EnableThemeDialogTexture", FromSystemFolder},
    // Vista; a shortcut anchored to a known folder is not taken for the setup's.
    {L"shell32.dll", "SHGetKnownFolderPath", FromSystemFolder},
};

} // namespace

FARPROC LateBoundProcedure(LateBoundFunction function)
{
    if (function < 0 || function >= BoundFunctionCount)
        return NULL;
    const LateBoundEntry& entry = LateBoundTable[function];
    if (entry.source == LoadedAlready)
        return SystemProcedure(entry.module, entry.name);
    OwnedModule module(LoadSystemLibrary(entry.module));
    FARPROC procedure = module.IsHeld() ? GetProcAddress(module.Get(), entry.name) : NULL;
    // Kept loaded for the life of the process: its procedure is called from here on.
    module.Release();
    return procedure;
}
