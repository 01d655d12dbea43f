/* bench/driver/commitpeak.c: commitpeak.dll, the commit probe. The driver loads it
 * into the measured program before the program's entry point runs (see probe.c).
 *
 * Committed private memory can only grow through NtAllocateVirtualMemory, so the
 * probe wraps that call and, after every successful commit the process makes for
 * itself, sums its committed MEM_PRIVATE regions (what Windows calls private bytes)
 * with local VirtualQuery calls, keeping the largest sum. A block that lives a
 * millisecond is counted as surely as one that stays. The probe allocates nothing:
 * its code and data are image memory and its page is left out of the sum.
 * Built without the C runtime, so that loading it brings no runtime heap along.
 */
#include <windows.h>

#include "probe.h"

typedef LONG(NTAPI* AllocateFn)(HANDLE, PVOID*, ULONG_PTR, SIZE_T*, ULONG, ULONG);

static struct ProbeShared* shared;
static AllocateFn allocate;

static void CopyBytes(volatile BYTE* to, const volatile BYTE* from, int count)
{
    int i;
    for (i = 0; i < count; i++)
        to[i] = from[i];
}

static SIZE_T CommittedPrivate(void)
{
    MEMORY_BASIC_INFORMATION region;
    const char* address = 0;
    SIZE_T committed = 0;
    while (VirtualQuery(address, &region, sizeof region) == sizeof region)
    {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE &&
            (DWORD)region.AllocationBase != shared->page)
            committed += region.RegionSize;
        address = (const char*)region.BaseAddress + region.RegionSize;
        if ((ULONG_PTR)address < (ULONG_PTR)region.BaseAddress)
            break;
    }
    return committed;
}

static void Count(void)
{
    LONG now = (LONG)CommittedPrivate(), seen;
    InterlockedIncrement(&shared->counts);
    while ((seen = shared->peakCommitted) < now &&
           InterlockedCompareExchange(&shared->peakCommitted, now, seen) != seen)
    {
    }
}

static LONG NTAPI CountingAllocate(HANDLE process, PVOID* address, ULONG_PTR zeroBits, SIZE_T* size,
                                   ULONG type, ULONG protect)
{
    LONG status = allocate(process, address, zeroBits, size, type, protect);
    if (status >= 0 && (type & MEM_COMMIT) && process == GetCurrentProcess())
        Count();
    return status;
}

static void Patch(BYTE* code, const BYTE* bytes, int count)
{
    DWORD old;
    VirtualProtect(code, count, PAGE_EXECUTE_READWRITE, &old);
    CopyBytes(code, bytes, count);
    VirtualProtect(code, count, old, &old);
    FlushInstructionCache(GetCurrentProcess(), code, count);
}

/* Wine's i386 system call stub: mov eax, N; mov edx, dispatcher; call edx; ret 24.
   Its 16 bytes run the same from any address, so a copy is the original call. */
static BOOL IsSystemCallStub(const BYTE* code)
{
    return code[0] == 0xb8 && code[5] == 0xba && code[10] == 0xff && code[11] == 0xd2 &&
           code[12] == 0xc2;
}

static void Start(void)
{
    const wchar_t* prefix = PROBE_MAPPING_PREFIX;
    wchar_t name[64], digits[12];
    DWORD id = GetCurrentProcessId();
    int n = 0, at = 0;
    HANDLE mapping;
    BYTE* stub;
    BYTE* trampoline;
    BYTE jump[PROBE_ENTRY_BYTES];
    DWORD offset;

    while (prefix[at] && at < 50)
    {
        name[at] = prefix[at];
        at++;
    }
    do
        digits[n++] = (wchar_t)(L'0' + id % 10);
    while ((id /= 10) != 0 && n < 11);
    while (n > 0)
        name[at++] = digits[--n];
    name[at] = 0;
    mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, name);
    if (!mapping)
        return;
    shared = (struct ProbeShared*)MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0);
    if (!shared)
        return;
    /* The program's entry point gets its own bytes back before it runs. */
    Patch((BYTE*)shared->entry, shared->entryBytes, PROBE_ENTRY_BYTES);

    stub = (BYTE*)GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtAllocateVirtualMemory");
    if (!stub || !IsSystemCallStub(stub))
    {
        shared->state = ProbeUnknownNtdll;
        return;
    }
    trampoline = (BYTE*)shared->page + PROBE_TRAMPOLINE_OFFSET;
    CopyBytes(trampoline, stub, 16);
    allocate = (AllocateFn)trampoline;
    offset = (DWORD)((BYTE*)CountingAllocate - (stub + PROBE_ENTRY_BYTES));
    jump[0] = 0xe9;
    CopyBytes(jump + 1, (const BYTE*)&offset, 4);
    Patch(stub, jump, PROBE_ENTRY_BYTES);
    Count(); /* what the loader committed before the program starts */
    shared->state = ProbeCounting;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH)
        Start();
    return TRUE;
}
