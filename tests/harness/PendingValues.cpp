// tests/harness/PendingValues.cpp: see PendingValues.h.
#include "harness/PendingValues.h"

#include "common/Owned.h"

namespace pending
{

namespace
{
const wchar_t SessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
}

const wchar_t* const ValueNames[2] = {L"PendingFileRenameOperations",
                                      L"PendingFileRenameOperations2"};

RawValue Read(const wchar_t* name)
{
    RawValue value;
    OwnedKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, SessionManager, 0, KEY_QUERY_VALUE, key.Receive()) !=
        ERROR_SUCCESS)
        return value;
    DWORD size = 0;
    value.status = RegQueryValueExW(key.Get(), name, NULL, &value.type, NULL, &size);
    if (value.status == ERROR_SUCCESS)
    {
        value.bytes.resize(size);
        value.status = RegQueryValueExW(key.Get(), name, NULL, &value.type,
                                        size ? value.bytes.data() : NULL, &size);
        value.bytes.resize(size);
    }
    return value;
}

bool Write(const wchar_t* name, DWORD type, const std::vector<BYTE>& bytes)
{
    OwnedKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, SessionManager, 0, KEY_SET_VALUE, key.Receive()) !=
        ERROR_SUCCESS)
        return false;
    return RegSetValueExW(key.Get(), name, 0, type, bytes.empty() ? NULL : bytes.data(),
                          static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
}

void Delete(const wchar_t* name)
{
    OwnedKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, SessionManager, 0, KEY_SET_VALUE, key.Receive()) ==
        ERROR_SUCCESS)
        RegDeleteValueW(key.Get(), name);
}

void DeleteBoth()
{
    for (const wchar_t* name : ValueNames)
        Delete(name);
}

std::vector<BYTE> Bytes(const std::vector<std::wstring>& strings, bool finalNull)
{
    std::wstring units;
    for (const std::wstring& text : strings)
        units += text + std::wstring(1, L'\0');
    if (finalNull)
        units += L'\0';
    const BYTE* start = reinterpret_cast<const BYTE*>(units.data());
    return std::vector<BYTE>(start, start + units.size() * sizeof(wchar_t));
}

std::vector<std::wstring> Strings(const std::vector<BYTE>& bytes)
{
    std::vector<std::wstring> strings;
    const wchar_t* p = reinterpret_cast<const wchar_t*>(bytes.data());
    const wchar_t* end = p + bytes.size() / sizeof(wchar_t);
    while (p < end)
    {
        const wchar_t* start = p;
        while (p < end && *p != L'\0')
            ++p;
        strings.push_back(std::wstring(start, p));
        ++p;
    }
    if (!strings.empty() && strings.back().empty())
        strings.pop_back(); // the final null
    return strings;
}

} // namespace pending
