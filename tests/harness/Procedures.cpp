// tests/harness/Procedures.cpp: see Procedures.h.
#include "harness/Procedures.h"

#include "harness/ApiHook.h"

namespace
{

typedef FARPROC(WINAPI* GetProcAddressProc)(HMODULE, LPCSTR);
GetProcAddressProc Original = NULL;
const ProcedureStandIn* Table = NULL;
size_t TableSize = 0;

FARPROC WINAPI StandInGetProcAddress(HMODULE module, LPCSTR name)
{
    // A name, not an ordinal.
    if ((reinterpret_cast<ULONG_PTR>(name) >> 16) != 0)
    {
        for (size_t i = 0; i < TableSize; ++i)
            if (lstrcmpA(name, Table[i].name) == 0)
                return reinterpret_cast<FARPROC>(Table[i].function);
    }
    return Original(module, name);
}

} // namespace

ProcedureStandIns::ProcedureStandIns(const ProcedureStandIn* standIns, size_t count)
{
    Table = standIns;
    TableSize = count;
    Original = reinterpret_cast<GetProcAddressProc>(HookImport(
        "kernel32.dll", "GetProcAddress", reinterpret_cast<void*>(StandInGetProcAddress)));
}

ProcedureStandIns::~ProcedureStandIns()
{
    if (Original != NULL)
        HookImport("kernel32.dll", "GetProcAddress", reinterpret_cast<void*>(Original));
    Original = NULL;
    Table = NULL;
    TableSize = 0;
}

bool ProcedureStandIns::Installed() const
{
    return Original != NULL;
}

DWORD PosedMajor = 0, PosedMinor = 0;

LONG WINAPI PosedRtlGetVersion(OSVERSIONINFOW* info)
{
    info->dwMajorVersion = PosedMajor;
    info->dwMinorVersion = PosedMinor;
    info->dwBuildNumber = 0;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    info->szCSDVersion[0] = L'\0';
    return 0; // STATUS_SUCCESS
}

BOOL WINAPI PosedGetVersionExW(OSVERSIONINFOW* info)
{
    PosedRtlGetVersion(info);
    return TRUE;
}
