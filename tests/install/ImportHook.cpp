// Rewrites entries of this program's own import address table.
#include "ImportHook.h"

#include <string.h>

static void WriteSlot(void** slot, void* value)
{
    DWORD old = 0;
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
    *slot = value;
    VirtualProtect(slot, sizeof *slot, old, &old);
}

ImportHook::ImportHook(const char* dll, const char* function, void* replacement)
    : original(NULL), slots(0)
{
    BYTE* base = (BYTE*)GetModuleHandleW(NULL);
    IMAGE_NT_HEADERS* headers = (IMAGE_NT_HEADERS*)(base + ((IMAGE_DOS_HEADER*)base)->e_lfanew);
    IMAGE_DATA_DIRECTORY directory =
        headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    HMODULE module = GetModuleHandleA(dll);
    void* resolved = module != NULL ? (void*)GetProcAddress(module, function) : NULL;
    for (IMAGE_IMPORT_DESCRIPTOR* entry =
             (IMAGE_IMPORT_DESCRIPTOR*)(base + directory.VirtualAddress);
         directory.VirtualAddress != 0 && entry->Name != 0; ++entry)
    {
        if (_stricmp((const char*)(base + entry->Name), dll) != 0)
            continue;
        IMAGE_THUNK_DATA* names =
            (IMAGE_THUNK_DATA*)(base + (entry->OriginalFirstThunk != 0 ? entry->OriginalFirstThunk
                                                                       : entry->FirstThunk));
        IMAGE_THUNK_DATA* addresses = (IMAGE_THUNK_DATA*)(base + entry->FirstThunk);
        for (; addresses->u1.Function != 0; ++names, ++addresses)
        {
            bool match = (void*)addresses->u1.Function == resolved && resolved != NULL;
            if (entry->OriginalFirstThunk != 0 && !IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
            {
                IMAGE_IMPORT_BY_NAME* byName =
                    (IMAGE_IMPORT_BY_NAME*)(base + names->u1.AddressOfData);
                match = match || strcmp((const char*)byName->Name, function) == 0;
            }
            if (match && slots < 4)
            {
                void** where = (void**)&addresses->u1.Function;
                original = *where;
                slot[slots++] = where;
                WriteSlot(where, replacement);
            }
        }
    }
}

ImportHook::~ImportHook()
{
    for (int i = 0; i < slots; ++i)
        WriteSlot(slot[i], original);
}
