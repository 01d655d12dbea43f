// tests/harness/PendingValues.h: the restart's pending renames and deletes as the
// tests read and write them: the raw values PendingFileRenameOperations and
// PendingFileRenameOperations2 under HKLM\SYSTEM\CurrentControlSet\Control\Session Manager.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace pending
{

extern const wchar_t* const ValueNames[2];

struct RawValue
{
    LONG status = ERROR_FILE_NOT_FOUND;
    DWORD type = 0;
    std::vector<BYTE> bytes;
};
RawValue Read(const wchar_t* name);
bool Write(const wchar_t* name, DWORD type, const std::vector<BYTE>& bytes);
void Delete(const wchar_t* name);
// Both values gone.
void DeleteBoth();

// Strings, each with its null, and (unless told) the final null, as the value's bytes.
std::vector<BYTE> Bytes(const std::vector<std::wstring>& strings, bool finalNull = true);
// A value's strings up to its final null, in order (sources and destinations in turn).
std::vector<std::wstring> Strings(const std::vector<BYTE>& bytes);

} // namespace pending
