/* bench/driver/memory.c: the clock and the memory samples of the process under measurement.
 *
 * Wine keeps no peak of private bytes: the job object's peaks read 0 and
 * PeakPagefileUsage is the current resident anonymous memory, so the touched private
 * bytes are the largest sample, about every millisecond. Committed private memory
 * is counted inside the process instead (commitpeak.c).
 */
#include <windows.h>
#include <psapi.h>
#include <stdio.h>

#include "memory.h"

static LARGE_INTEGER frequency;
static SIZE_T peakPrivate, peakWorkingSet;
static DWORD samples;

double NowMs(void)
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart * 1000.0 / (double)frequency.QuadPart;
}

void Sample(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS_EX counters;
    ZeroMemory(&counters, sizeof counters);
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(process, (PROCESS_MEMORY_COUNTERS*)&counters, sizeof counters))
        return;
    samples++;
    if (counters.PrivateUsage > peakPrivate)
        peakPrivate = counters.PrivateUsage;
    if (counters.PagefileUsage > peakPrivate)
        peakPrivate = counters.PagefileUsage;
    if (counters.PeakPagefileUsage > peakPrivate)
        peakPrivate = counters.PeakPagefileUsage;
    if (counters.PeakWorkingSetSize > peakWorkingSet)
        peakWorkingSet = counters.PeakWorkingSetSize;
    if (counters.WorkingSetSize > peakWorkingSet)
        peakWorkingSet = counters.WorkingSetSize;
}

void StartClock(void)
{
    QueryPerformanceFrequency(&frequency);
}

void PrintMemory(void)
{
    printf("peak_private %lu\npeak_working_set %lu\nsamples %lu\n", (unsigned long)peakPrivate,
           (unsigned long)peakWorkingSet, samples);
}
