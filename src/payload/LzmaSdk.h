// src/payload/LzmaSdk.h: the LZMA SDK's callback signatures under one spelling, for
// the SDK releases Debian ships (9.22 in lzma-dev, 25.x in the 7zip sources).
#pragma once

#include "LzmaDec.h"

// Up to 9.22 a callback gets its interface as void*; from 18.x on (the release that
// added ISzAlloc_Alloc) as a pointer to the const interface itself.
#ifdef ISzAlloc_Alloc
typedef const ISzAlloc* LzmaAllocSelf;
typedef const ISeqInStream* LzmaReaderSelf;
typedef const ISeqOutStream* LzmaWriterSelf;
#else
typedef void* LzmaAllocSelf;
typedef void* LzmaReaderSelf;
typedef void* LzmaWriterSelf;
#endif

// The object a callback belongs to, whose first member is the interface. The cast
// also drops the const of the newer signatures: the objects themselves are mutable.
#define LZMA_SDK_OWNER(type, self) ((type*)(void*)(self))
