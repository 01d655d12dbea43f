// src/payload/Payload.h: the embedded payload and its work folder.
#pragma once

#include <windows.h>

#include "common/Common.h" // PayloadFileNames

// Resource names of the payload items, position for position with PayloadFileNames.
extern const wchar_t* const PayloadResourceNames[];

// Creates WorkFolder and extracts and decodes every item into it; 1 on success. A
// failure removes what it made (its items, then the folder) before it returns 0.
int ExtractPayload();
// Writes one item's resource bytes to WorkFolder\fileName, a file it creates new
// (protected when elevated); 1 on success.
int ExtractModule(const wchar_t* fileName, const wchar_t* resourceName);
// Deletes the work files and the folder; reports nothing.
void RemoveWorkFolder();
// Decodes an LZMA-alone file; source and destination may be the same path.
int DecodeFileInPlace(const wchar_t* source, const wchar_t* destination);
