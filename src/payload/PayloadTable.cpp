// src/payload/PayloadTable.cpp: the resources of the payload items, position
// for position with PayloadFileNames (src/common), which the uninstaller shares.
#include "payload/Payload.h"

const wchar_t* const PayloadResourceNames[] = {
    L"Corvane_exe", L"Readme_rtf",  L"License_rtf", L"Default_lng",
    L"0411_lng",    L"Corvane_chm", L"Uninst_exe",  NULL,
};
