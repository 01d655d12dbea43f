// src/payload/Extract.cpp: placeholder until extraction lands.
#include "payload/Payload.h"

const wchar_t* const PayloadFileNames[] = {NULL};
const wchar_t* const PayloadResourceNames[] = {NULL};

int ExtractPayload()
{
    return 1;
}

void RemoveWorkFolder()
{
}
