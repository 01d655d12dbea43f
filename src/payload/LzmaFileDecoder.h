// src/payload/LzmaFileDecoder.h: the decoder's own door, for the payload's files and
// their tests: DecodeFileInPlace with the name of the temporary file it went through.
#pragma once

#include <windows.h>

// As DecodeFileInPlace; `tempName` (PATH_CHARS) receives the name of the temporary file
// beside the source that a same-path decode went through (deleted again by the time
// this returns unless it became the decoded file), empty where there was none.
int DecodeFileNamingTemp(const wchar_t* source, const wchar_t* destination, wchar_t* tempName);
