// tests/payload/TestFiles.cpp: see TestFiles.h.
#include "TestFiles.h"

#include <stdio.h>

#include "common/Owned.h"
#include "harness/Driver.h"

namespace testfiles
{

std::string ReadBytes(const std::wstring& path)
{
    std::string bytes;
    // The marker keeps an unreadable file apart from an empty one, which gives an empty string.
    if (!driver::ReadWholeFile(path, bytes))
        return "<missing>";
    return bytes;
}

bool Exists(const std::wstring& path)
{
    return driver::FileExists(path);
}

std::wstring NewFolder(const std::wstring& name)
{
    std::wstring folder = driver::ScratchFolder() + L"\\" + name;
    CreateDirectoryW(folder.c_str(), NULL);
    return folder;
}

void SetTempFolder(const std::wstring& folder)
{
    // Both variables are set because GetTempPathW takes TMP first and TEMP only without it. The
    // change holds for the whole process until the next call.
    std::wstring value = folder + L"\\";
    SetEnvironmentVariableW(L"TMP", value.c_str());
    SetEnvironmentVariableW(L"TEMP", value.c_str());
}

std::wstring TempFolder()
{
    wchar_t temp[MAX_PATH];
    DWORD length = GetTempPathW(MAX_PATH, temp);
    // When the buffer is too small, GetTempPathW returns the size it needs and not a length
    // written, so `temp` must not be read then.
    if (length == 0 || length >= MAX_PATH)
        return L"";
    std::wstring folder(temp, length);
    // "C:\Temp\" becomes "C:\Temp", and a bare "C:\" becomes "C:".
    if (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    return folder;
}

std::wstring ProgramTempFolder()
{
    return driver::ProgramTempFolder();
}

LimitedToken::LimitedToken() : active(false)
{
    OwnedHandle process;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, process.Receive()))
        return;
    HANDLE linked = NULL;
    DWORD length = 0;
    BOOL haveLinked = GetTokenInformation(process.Get(), static_cast<TOKEN_INFORMATION_CLASS>(19),
                                          &linked, sizeof(linked), &length); // TokenLinkedToken
    process.Reset(NULL);
    if (!haveLinked)
        return;
    // The query hands over a handle that the caller must close. The thread keeps its own reference
    // to the token, so closing this one when the constructor ends does not undo the impersonation.
    OwnedHandle heldLinked(linked);
    active = SetThreadToken(NULL, linked) != 0;
}

LimitedToken::~LimitedToken()
{
    // NULL means the calling thread, so the object must be destroyed on the thread that made it.
    if (active)
        SetThreadToken(NULL, NULL);
}

std::vector<std::wstring> EntriesWithPrefix(const std::wstring& folder, const wchar_t* prefix)
{
    std::vector<std::wstring> found;
    size_t length = wcslen(prefix);
    // An empty prefix matches every entry.
    for (const std::wstring& name : driver::ListFolder(folder))
        if (name.size() >= length && _wcsnicmp(name.c_str(), prefix, length) == 0)
            found.push_back(name);
    return found;
}

std::wstring PayloadInput()
{
    return driver::PathFromEnvironment(L"CORVANE_PAYLOAD_INPUT_DIR");
}

std::string ModuleBytes(const wchar_t* name, WORD language)
{
    HRSRC resource = FindResourceExW(NULL, L"MODULE", name, language);
    if (resource == NULL)
        return "<missing>";
    HGLOBAL loaded = LoadResource(NULL, resource);
    const char* bytes = static_cast<const char*>(LockResource(loaded));
    // The explicit size keeps zero bytes inside the resource, where a plain C string would stop.
    return std::string(bytes, SizeofResource(NULL, resource));
}

} // namespace testfiles
