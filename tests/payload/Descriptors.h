// tests/payload/Descriptors.h: a security descriptor handed to a creating call, read
// back as a view of its owner and DACL; the protection every elevated work folder has.
#pragma once

#include <windows.h>

struct DescriptorView
{
    bool present = false;
    bool protectedDacl = false;
    bool ownerIsAdministrators = false;
    int aces = 0;
    int others = 0;         // ACEs for anyone but the user, Administrators and SYSTEM
    bool allInherit = true; // every ACE inherits to files and folders
    bool anyInherit = false;
    ACCESS_MASK user = 0, administrators = 0, system = 0;
};

DescriptorView ReadDescriptor(LPSECURITY_ATTRIBUTES attributes);

// Owner Administrators, a protected DACL of three ACEs: the user reads and executes,
// Administrators and SYSTEM have full control; inheriting to files and folders when
// given to a folder.
void ExpectProtected(const DescriptorView& view, bool folder);
