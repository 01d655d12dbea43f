// src/payload/LzmaStream.h: decoding one LZMA-alone stream from a reader to a writer.
// Free of Win32, so that it also builds and is fuzzed natively.
#pragma once

#include "LzmaSdk.h"

#ifdef __cplusplus
extern "C"
{
#endif

// Size of the LZMA-alone header: properties (1), dictionary size (4), unpacked size (8).
#define LZMA_ALONE_HEADER_SIZE 13
// Size of each of the loop's two buffers.
#define LZMA_STREAM_BUFFER_SIZE 65536

    // The process-wide allocator handed to the decoder: 0 bytes yields null.
    extern ISzAlloc LzmaAllocator;

    // Reads the header, decodes the rest through the writer and frees the decoder;
    // returns SZ_OK or the first SDK result code that ended the decode.
    SRes DecodeLzmaStream(ISeqOutStream* writer, ISeqInStream* reader);

#ifdef __cplusplus
}
#endif
