// tests/payload/TestFiles.h: small file helpers for the payload tests.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testfiles
{

// The whole file, or "<missing>" when it cannot be read.
std::string ReadBytes(const std::wstring& path);
bool Exists(const std::wstring& path);
// A new empty folder under the scratch folder.
std::wstring NewFolder(const std::wstring& name);
// Points TMP and TEMP (which GetTempPathW reads) at `folder`, a trailing backslash added.
void SetTempFolder(const std::wstring& folder);
// The temporary folder as GetTempPathW gives it, without the trailing backslash.
std::wstring TempFolder();
// Where an elevated program makes its temporary folders: the Windows folder's Temp,
// without a trailing backslash.
std::wstring ProgramTempFolder();
// While it lives, this thread runs as the limited token linked to the elevated one
// (Wine gives programs both), so that code sees a process without elevation.
class LimitedToken
{
  public:
    LimitedToken();
    ~LimitedToken();
    bool active;
};
// Entries of `folder` whose names start with `prefix` (ASCII case ignored).
std::vector<std::wstring> EntriesWithPrefix(const std::wstring& folder, const wchar_t* prefix);
// The payload's input folder of this build (CORVANE_PAYLOAD_INPUT_DIR), as a Windows path.
std::wstring PayloadInput();
// The resource bytes of one "MODULE" resource of this program, in a given language.
std::string ModuleBytes(const wchar_t* name, WORD language);

} // namespace testfiles
