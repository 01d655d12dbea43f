/* bench/driver/memory.h: the driver's clock and its memory samples of one process. */
#ifndef BENCH_MEMORY_H
#define BENCH_MEMORY_H

#include <windows.h>

void StartClock(void);
double NowMs(void);
void Sample(HANDLE process); /* folds the process's counters into the peaks */
void PrintMemory(void);      /* the peaks as "key value" lines */

#endif
