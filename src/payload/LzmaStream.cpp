// src/payload/LzmaStream.cpp: the header, the decoder's set-up and the streaming loop.
#include "payload/LzmaStream.h"

#include <stdlib.h>

// Decodes one LZMA-alone stream: DecodeLzmaStream reads the header whole, sets up the SDK's
// decoder from it and lets RunLoop move the rest from reader to writer, a buffer at a time. The
// loop starts wherever ReadHeader left the reader, so the order is fixed. Decoder memory and loop
// buffers both come from LzmaAllocator and go back through it.
static void* AllocateBlock(LzmaAllocSelf, size_t size)
{
    return size == 0 ? NULL : malloc(size);
}

static void FreeBlock(LzmaAllocSelf, void* address)
{
    free(address);
}

ISzAlloc LzmaAllocator = {AllocateBlock, FreeBlock};

static SRes ReadHeader(ISeqInStream* reader, Byte* header)
{
    size_t have = 0;
    // A reader may deliver less than asked: after 5 bytes, the next call asks for the other 8.
    // Only a count of 0 means the end.
    while (have < LZMA_ALONE_HEADER_SIZE)
    {
        size_t size = LZMA_ALONE_HEADER_SIZE - have;
        SRes res = reader->Read(reader, header + have, &size);
        if (res != SZ_OK)
            return res;
        if (size == 0)
            return SZ_ERROR_INPUT_EOF;
        have += size;
    }
    return SZ_OK;
}

// Buffers of the loop, kept off the stack (128 KiB would not fit a small thread stack).
struct LoopBuffers
{
    Byte input[LZMA_STREAM_BUFFER_SIZE];
    Byte output[LZMA_STREAM_BUFFER_SIZE];
};

static SRes RunLoop(CLzmaDec* state, LoopBuffers* buffers, ISeqOutStream* writer,
                    ISeqInStream* reader, UInt64 unpackedSize)
{
    // A size field with all 64 bits set means unknown; only an end marker then finishes the
    // stream, and `remaining` decides nothing.
    const int sizeKnown = unpackedSize != (UInt64)(Int64)-1;
    UInt64 remaining = unpackedSize;
    size_t inPos = 0;
    size_t inSize = 0;
    LzmaDec_Init(state);
    for (;;)
    {
        // At the end of input the read gives 0 bytes and the decoder runs once more on none, which
        // the no-progress check below relies on.
        if (inPos == inSize)
        {
            inSize = LZMA_STREAM_BUFFER_SIZE;
            SRes readRes = reader->Read(reader, buffers->input, &inSize);
            if (readRes != SZ_OK)
                return readRes;
            // A reader must never claim more than it was asked for.
            if (inSize > LZMA_STREAM_BUFFER_SIZE)
                return SZ_ERROR_READ;
            inPos = 0;
        }

        SizeT inLen = inSize - inPos;
        SizeT outLen = LZMA_STREAM_BUFFER_SIZE;
        ELzmaFinishMode mode = LZMA_FINISH_ANY;
        // Capping the output keeps `remaining` from wrapping below 0: of 70000 bytes, the first
        // pass yields at most 65536.
        if (sizeKnown && remaining < LZMA_STREAM_BUFFER_SIZE)
        {
            outLen = (SizeT)remaining;
            mode = LZMA_FINISH_END;
        }

        ELzmaStatus status;
        SRes res = LzmaDec_DecodeToBuf(state, buffers->output, &outLen, buffers->input + inPos,
                                       &inLen, mode, &status);
        inPos += inLen;
        remaining -= outLen;

        // The write comes first: a failing writer outranks the decoder's result.
        if (writer->Write(writer, buffers->output, outLen) != outLen)
            return SZ_ERROR_WRITE;
        if (res != SZ_OK)
            return res;
        if (sizeKnown && remaining == 0)
            return SZ_OK;
        // No progress means the input ran out: a known size was not reached, or the marker
        // decides.
        if (inLen == 0 && outLen == 0)
        {
            if (sizeKnown || status != LZMA_STATUS_FINISHED_WITH_MARK)
                return SZ_ERROR_DATA;
            return SZ_OK;
        }
    }
}

SRes DecodeLzmaStream(ISeqOutStream* writer, ISeqInStream* reader)
{
    Byte header[LZMA_ALONE_HEADER_SIZE];
    SRes res = ReadHeader(reader, header);
    if (res != SZ_OK)
        return res;

    UInt64 unpackedSize = 0;
    // Little-endian: bytes 00 01 and six zeros give 256.
    for (int i = 0; i < 8; ++i)
        unpackedSize |= (UInt64)header[LZMA_PROPS_SIZE + i] << (8 * i);

    CLzmaDec state;
    LzmaDec_Construct(&state);
    res = LzmaDec_Allocate(&state, header, LZMA_PROPS_SIZE, &LzmaAllocator);
    // A failed LzmaDec_Allocate has already released its own memory.
    if (res != SZ_OK)
        return res;

    LoopBuffers* buffers = (LoopBuffers*)LzmaAllocator.Alloc(&LzmaAllocator, sizeof(LoopBuffers));
    if (buffers == NULL)
        res = SZ_ERROR_MEM;
    else
        res = RunLoop(&state, buffers, writer, reader, unpackedSize);
    LzmaAllocator.Free(&LzmaAllocator, buffers);

    LzmaDec_Free(&state, &LzmaAllocator);
    return res;
}
