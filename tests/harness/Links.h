// tests/harness/Links.h: the links a user can put where an elevated program works: a
// registry link in the user's hive, a hard link, and a Unix symbolic link (what Wine
// shows of a junction or a symbolic link).
#pragma once

#include <windows.h>

#include <string>

namespace links
{

// Makes HKCU\<linkPath> a registry link to HKCU\<targetPath> (which is created); the
// link's parent keys are created as needed. False when the system refuses.
bool CreateUserRegistryLink(const std::wstring& linkPath, const std::wstring& targetPath);
// Whether HKCU\<path> is there as a registry link itself.
bool IsUserRegistryLink(const std::wstring& path);
// Deletes the registry link HKCU\<path> itself, not its target.
void DeleteUserRegistryLink(const std::wstring& path);

// A Unix symbolic link at `linkPath` to `targetPath` (both Windows paths), made by
// the system's ln, as a user's own program can make one.
bool CreateUnixSymlink(const std::wstring& targetPath, const std::wstring& linkPath);
// Removes such a link itself (what it leads to stays).
bool RemoveUnixSymlink(const std::wstring& linkPath);

// Makes the Unix user "nobody" own the file or folder (only root may): Wine then shows
// it with another owner, whose rights the user does not have. False when refused.
bool GiveToNobody(const std::wstring& path);

// A shell shortcut at `linkPath` that opens `target`, as the user's own programs write
// one (through the shell link object, by path).
bool WriteShortcut(const std::wstring& linkPath, const std::wstring& target);
// The target a shell shortcut holds, read through the shell link object; empty when it
// cannot be read or holds no path.
std::wstring ReadShortcut(const std::wstring& linkPath);

} // namespace links
