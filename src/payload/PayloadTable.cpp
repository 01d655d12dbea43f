// src/payload/PayloadTable.cpp: the seven payload items in their fixed order.
#include "payload/Payload.h"

// The product executable comes first (shortcut target, uninstall icon) and the
// uninstaller last (the uninstall command names it).
const wchar_t* const PayloadFileNames[] = {
    L"Corvane.exe", L"Readme.rtf",  L"License.rtf", L"Default.lng",
    L"0411.lng",    L"Corvane.chm", L"Uninst.exe",  NULL,
};

const wchar_t* const PayloadResourceNames[] = {
    L"Corvane_exe", L"Readme_rtf",  L"License_rtf", L"Default_lng",
    L"0411_lng",    L"Corvane_chm", L"Uninst_exe",  NULL,
};
