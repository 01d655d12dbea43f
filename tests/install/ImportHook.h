// Replaces one of this program's imports for the life of the object, so a test
// can count or refuse the calls that the code under test makes.
#pragma once

#include <windows.h>

class ImportHook
{
  public:
    ImportHook(const char* dll, const char* function, void* replacement);
    ~ImportHook();
    // The function the import pointed at before: call it to pass a call on.
    void* Original() const
    {
        return original;
    }
    bool Installed() const
    {
        return slots > 0;
    }

  private:
    void* original;
    void** slot[4];
    int slots;
};
