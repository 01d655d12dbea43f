// tests/payload/FolderWatch.cpp: see FolderWatch.h.
#include "FolderWatch.h"

#include "harness/ApiHook.h"

namespace
{

// Records the calls this program makes to an NtCreateFile it looks up at run time.
// StartWatchingFolderCreations empties the list and hooks the GetProcAddress import;
// WatchGetProcAddress then answers that lookup with WatchNtCreateFile, which passes the call on
// and appends its result to creations. Stopping restores the import but keeps the records, and a
// pointer resolved earlier still leads to the watcher, so originalNtCreateFile stays set.
struct WatchedObjectAttributes
{
    ULONG length;
    HANDLE root;
    struct
    {
        USHORT length, maximum;
        wchar_t* buffer;
    } * name;
    ULONG attributes;
    void* descriptor;
    void* quality;
};
typedef LONG(WINAPI* NtCreateFileProc)(HANDLE*, ACCESS_MASK, WatchedObjectAttributes*, void*,
                                       LARGE_INTEGER*, ULONG, ULONG, ULONG, ULONG, void*, ULONG);

NtCreateFileProc originalNtCreateFile = NULL;
decltype(&GetProcAddress) originalGetProcAddress = NULL;
std::vector<FolderCreation> creations;

LONG WINAPI WatchNtCreateFile(HANDLE* handle, ACCESS_MASK access,
                              WatchedObjectAttributes* attributes, void* io, LARGE_INTEGER* size,
                              ULONG fileAttributes, ULONG share, ULONG disposition, ULONG options,
                              void* ea, ULONG eaLength)
{
    LONG status = originalNtCreateFile(handle, access, attributes, io, size, fileAttributes, share,
                                       disposition, options, ea, eaLength);
    // The name's length is in bytes and no terminator is relied on: 20 bytes make 10 characters.
    std::wstring path(attributes->name->buffer, attributes->name->length / sizeof(wchar_t));
    if (path.compare(0, 4, L"\\??\\") == 0)
        path = path.substr(4);
    SECURITY_ATTRIBUTES given = {sizeof(given), attributes->descriptor, FALSE};
    // Failed calls are recorded too, so a reader has to check status, where a negative value means
    // failure.
    creations.push_back({path, ReadDescriptor(&given), share, status});
    return status;
}

FARPROC WINAPI WatchGetProcAddress(HMODULE module, LPCSTR name)
{
    FARPROC found = originalGetProcAddress(module, name);
    // A name with a zero high word is an ordinal, not a string, and must not reach lstrcmpA.
    if (found != NULL && HIWORD(name) != 0 && lstrcmpA(name, "NtCreateFile") == 0)
    {
        originalNtCreateFile = reinterpret_cast<NtCreateFileProc>(reinterpret_cast<void*>(found));
        return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(WatchNtCreateFile));
    }
    return found;
}

} // namespace

bool StartWatchingFolderCreations()
{
    creations.clear();
    originalGetProcAddress = reinterpret_cast<decltype(&GetProcAddress)>(
        HookImport("kernel32.dll", "GetProcAddress", reinterpret_cast<void*>(WatchGetProcAddress)));
    return originalGetProcAddress != NULL;
}

void StopWatchingFolderCreations()
{
    // Without a saved original there is nothing to put back, so stopping twice does no harm.
    if (originalGetProcAddress != NULL)
        HookImport("kernel32.dll", "GetProcAddress",
                   reinterpret_cast<void*>(originalGetProcAddress));
    originalGetProcAddress = NULL;
}

std::vector<FolderCreation>& FolderCreations()
{
    return creations;
}
