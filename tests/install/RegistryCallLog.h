// Every registry call that the code under test makes, counted and passed on
// to the system (or refused, where a test asks for it).
#pragma once

#include "ImportHook.h"

#include <windows.h>

#include <string>
#include <vector>

struct RegistryCall
{
    std::string function; // "create", "set" or "close"
    HKEY key;
    std::wstring name; // subkey or value name
    DWORD reserved;
    DWORD options;
    REGSAM access;
    DWORD type;
    DWORD bytes;
    DWORD number;
    HKEY created; // the key a successful create handed out
};
extern std::vector<RegistryCall> Calls;
extern LONG RefuseCreate;         // returned instead of creating
extern std::wstring RefusedValue; // a value write that fails

// Counts the registry calls for the life of the object.
class RegistryCallLog
{
  public:
    RegistryCallLog();
    ~RegistryCallLog();
    bool Installed() const;
    int Count(const char* function) const;

  private:
    ImportHook create, set, close;
};
