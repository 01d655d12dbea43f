/* bench/driver/probe.c: starts a program with the commit probe (commitpeak.dll) in it.
 *
 * The program is created suspended; a page of its own gets a stub that loads the
 * probe and jumps to the program's entry point, and the entry point's first bytes
 * become a jump to that stub. The probe puts those bytes back when it loads, so the
 * program then runs its own code, unchanged on disk and in memory. The loader has
 * mapped every import by then. The driver's LoadLibraryW is taken for the program's:
 * Wine loads kernel32 at its preferred base in every process; if it did not, the run
 * would fail (no figure), not count wrong.
 */
#include <windows.h>
#include <winternl.h>
#include <stdio.h>
#include <wchar.h>

#include "probe.h"

static struct ProbeShared* shared;

static BOOL ReadBytes(HANDLE process, DWORD address, void* to, SIZE_T size)
{
    SIZE_T got = 0;
    return ReadProcessMemory(process, (LPCVOID)address, to, size, &got) && got == size;
}

static BOOL WriteBytes(HANDLE process, DWORD address, const void* from, SIZE_T size)
{
    SIZE_T put = 0;
    return WriteProcessMemory(process, (LPVOID)address, from, size, &put) && put == size;
}

/* The entry point, from the image the process has mapped. */
static DWORD EntryPoint(HANDLE process)
{
    PROCESS_BASIC_INFORMATION basic;
    ULONG length = 0;
    DWORD image = 0;
    IMAGE_DOS_HEADER dos;
    IMAGE_NT_HEADERS32 nt;
    if (NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof basic, &length) <
            0 ||
        !ReadBytes(process, (DWORD)basic.PebBaseAddress + 8, &image, 4) || /* ImageBaseAddress */
        !ReadBytes(process, image, &dos, sizeof dos) ||
        !ReadBytes(process, image + dos.e_lfanew, &nt, sizeof nt) ||
        nt.Signature != IMAGE_NT_SIGNATURE)
        return 0;
    return image + nt.OptionalHeader.AddressOfEntryPoint;
}

static int Put(BYTE* code, int at, BYTE opcode, DWORD operand)
{
    code[at] = opcode;
    memcpy(code + at + 1, &operand, 4);
    return at + 5;
}

/* pushad; push path; mov eax, LoadLibraryW; call eax; popad; jmp entry; then the path */
static BOOL WriteStub(HANDLE process, DWORD page, DWORD entry, const wchar_t* probe)
{
    BYTE code[64 + 2 * MAX_PATH];
    DWORD path = page + 64;
    DWORD loadLibrary = (DWORD)GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "LoadLibraryW");
    size_t pathBytes = (wcslen(probe) + 1) * sizeof(wchar_t);
    int at = 0;
    if (pathBytes > 2 * MAX_PATH)
        return FALSE;
    memset(code, 0xcc, 64);
    code[at++] = 0x60;
    at = Put(code, at, 0x68, path);
    at = Put(code, at, 0xb8, loadLibrary);
    code[at++] = 0xff;
    code[at++] = 0xd0;
    code[at++] = 0x61;
    at = Put(code, at, 0xe9, entry - (page + at + 5));
    memcpy(code + 64, probe, pathBytes);
    return WriteBytes(process, page, code, 64 + pathBytes);
}

BOOL StartProbed(wchar_t* commandLine, const wchar_t* probe, PROCESS_INFORMATION* info)
{
    STARTUPINFOW startup;
    wchar_t name[64];
    HANDLE mapping;
    DWORD entry, page;
    BYTE jump[PROBE_ENTRY_BYTES];

    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    if (!CreateProcessW(NULL, commandLine, NULL, NULL, FALSE, CREATE_SUSPENDED, NULL, NULL,
                        &startup, info))
        return FALSE;
    swprintf(name, 64, L"%ls%lu", PROBE_MAPPING_PREFIX, info->dwProcessId);
    mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0,
                                 sizeof(struct ProbeShared), name);
    shared = mapping ? (struct ProbeShared*)MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0) : NULL;
    entry = EntryPoint(info->hProcess);
    page = (DWORD)VirtualAllocEx(info->hProcess, NULL, PROBE_PAGE_BYTES, MEM_RESERVE | MEM_COMMIT,
                                 PAGE_EXECUTE_READWRITE);
    if (!shared || !entry || !page || !WriteStub(info->hProcess, page, entry, probe) ||
        !ReadBytes(info->hProcess, entry, shared->entryBytes, PROBE_ENTRY_BYTES))
    {
        TerminateProcess(info->hProcess, 1);
        return FALSE;
    }
    shared->entry = entry;
    shared->page = page;
    jump[0] = 0xe9;
    page -= entry + PROBE_ENTRY_BYTES;
    memcpy(jump + 1, &page, 4);
    if (!WriteBytes(info->hProcess, entry, jump, PROBE_ENTRY_BYTES))
    {
        TerminateProcess(info->hProcess, 1);
        return FALSE;
    }
    ResumeThread(info->hThread);
    return TRUE;
}

void PrintProbe(void)
{
    if (!shared)
        return;
    if (shared->state != ProbeCounting)
    {
        printf("error commit probe %s\n",
               shared->state == ProbeNotLoaded ? "not loaded" : "found an unknown ntdll");
        return;
    }
    printf("peak_committed %lu\ncommit_counts %ld\n", (unsigned long)shared->peakCommitted,
           shared->counts);
}
