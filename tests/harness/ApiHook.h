// tests/harness/ApiHook.h: replaces an import of this test program (its import address
// table), so that a test can see what the code under test hands to the system, or answer
// in its place.
#pragma once

// Returns the original function, or null when the import is not found.
void* HookImport(const char* dll, const char* function, void* replacement);
