/* bench/driver/probe.h: the commit probe (commitpeak.c, inside the measured process)
 * and the driver's side of it (probe.c); they share a named mapping. */
#ifndef BENCH_PROBE_H
#define BENCH_PROBE_H

#include <windows.h>

#define PROBE_MAPPING_PREFIX L"Local\\benchdrv-commit-" /* and the process id in decimal */
#define PROBE_PAGE_BYTES 4096
#define PROBE_TRAMPOLINE_OFFSET 2048 /* in the probe page: the original system call stub */
#define PROBE_ENTRY_BYTES 5          /* a jmp rel32 over the program's entry point */

enum ProbeState
{
    ProbeNotLoaded,
    ProbeCounting,
    ProbeUnknownNtdll /* NtAllocateVirtualMemory is not the stub it knows: nothing counted */
};

struct ProbeShared
{
    DWORD entry;                        /* the program's entry point, patched */
    BYTE entryBytes[PROBE_ENTRY_BYTES]; /* what the patch covers, put back by the probe */
    DWORD page;                         /* the probe's own page, left out of the count */
    volatile LONG state;                /* enum ProbeState */
    volatile LONG peakCommitted;        /* the largest count, in bytes */
    volatile LONG counts;               /* how many times it counted */
};

/* The driver's side: creates the process with the probe loaded before its entry point
   and lets it run; after its end, prints peak_committed and commit_counts (or an error
   line when the probe did not count). */
BOOL StartProbed(wchar_t* commandLine, const wchar_t* probe, PROCESS_INFORMATION* info);
void PrintProbe(void);

#endif
