// tests/payload/ApiHook.h: replaces an import of this test program (its import address
// table), so that a test can see the arguments the payload code hands to the system.
#pragma once

// Returns the original function, or null when the import is not found.
void* HookImport(const char* dll, const char* function, void* replacement);
