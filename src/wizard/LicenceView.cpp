// src/wizard/LicenceView.cpp: the licence, an 8-bit RTF file, shown formatted.
#include "wizard/Wizard.h"
#include "wizard/WizardParts.h"

#include "common/Owned.h"
#include "common/Strings.h"

#include <richedit.h>
#include <stdio.h>
#include <stdlib.h>

namespace
{

struct LicenceBytes
{
    const char* bytes;
    size_t size;
    size_t offset;
};

DWORD CALLBACK ReadLicenceBytes(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given)
{
    LicenceBytes* source = reinterpret_cast<LicenceBytes*>(cookie);
    size_t left = source->size - source->offset;
    size_t count =
        wanted > 0 && static_cast<size_t>(wanted) < left ? static_cast<size_t>(wanted) : left;
    CopyMemory(buffer, source->bytes + source->offset, count);
    source->offset += count;
    *given = static_cast<LONG>(count);
    return 0;
}

// The file's size; 0 when it cannot be known or is beyond what is worth reading.
int LicenceSize(const wchar_t* path, size_t* size)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data))
        return 0;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || data.nFileSizeHigh != 0 ||
        data.nFileSizeLow > 0x7FFFFFFE)
        return 0;
    *size = data.nFileSizeLow;
    return 1;
}

// RTF sent as the text of EM_REPLACESEL is not read as RTF by every rich edit (an
// 8-bit string to a Unicode window); streaming it in as SF_RTF is read everywhere.
void StreamRtf(HWND view, const char* bytes, size_t size)
{
    LicenceBytes source = {bytes, size, 0};
    EDITSTREAM stream;
    ZeroMemory(&stream, sizeof(stream));
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&source);
    stream.pfnCallback = ReadLicenceBytes;
    SendMessageW(view, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
}

} // namespace

void LoadLicenceView(HWND view)
{
    wchar_t path[PATH_CHARS];
    // A path that would not fit is a missing licence, never a shorter path.
    if (!JoinPath(path, PATH_CHARS, WorkFolder, L"license.rtf"))
        return;
    size_t size = 0;
    if (!LicenceSize(path, &size))
        return;
    // _wfopen, not _wfopen_s: the msvcrt.dll of Windows 2000 and XP has only the former.
    OwnedCFile file(_wfopen(path, L"rb"));
    if (!file.IsHeld())
        return;
    OwnedMalloc block(malloc(size + 1));
    if (!block.IsHeld())
        return;
    char* bytes = static_cast<char*>(block.Get());
    // Only what was really read is shown.
    size_t read = size > 0 ? fread(bytes, 1, size, file.Get()) : 0;
    bytes[read] = '\0';

    SetWindowTextW(view, L"");
    if (read > 0)
        StreamRtf(view, bytes, read);
    SendMessageW(view, EM_SETSEL, 0, 0);
}
