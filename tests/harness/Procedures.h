// tests/harness/Procedures.h: while a ProcedureStandIns lives, this program's
// GetProcAddress answers the names it lists with stand-ins, or as if the system had no
// such function; every other name as the system does.
#pragma once

#include <windows.h>

#include <stddef.h>

struct ProcedureStandIn
{
    const char* name;
    void* function; // null: the system has no such function
};

class ProcedureStandIns
{
  public:
    // `standIns` must outlive the object; one object at a time.
    ProcedureStandIns(const ProcedureStandIn* standIns, size_t count);
    ~ProcedureStandIns();
    ProcedureStandIns(const ProcedureStandIns&) = delete;
    ProcedureStandIns& operator=(const ProcedureStandIns&) = delete;
    // Whether this program's import of GetProcAddress was found and replaced.
    bool Installed() const;
};

// Stand-ins for RtlGetVersion and GetVersionExW that answer Windows NT of the version
// PosedMajor.PosedMinor, for a test to pose the system as another.
extern DWORD PosedMajor, PosedMinor;
LONG WINAPI PosedRtlGetVersion(OSVERSIONINFOW* info);
BOOL WINAPI PosedGetVersionExW(OSVERSIONINFOW* info);
