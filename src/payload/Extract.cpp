// src/payload/Extract.cpp: placeholder until extraction lands.
#include "payload/Payload.h"

int ExtractPayload()
{
    return 1;
}

void RemoveWorkFolder() {}
