// tests/native/MemoryStreams.cpp: see MemoryStreams.h.
#include "MemoryStreams.h"

#include <string.h>

namespace fixture
{

namespace
{
// Implements the SDK's stream callbacks over strings. Each callback finds its owning object from
// the stream member's address, and the Init functions must install it before the stream is used.
// Limits and faults are plain fields that callers set afterwards.
SRes ReadMemory(LzmaReaderSelf p, void* buffer, size_t* size)
{
    MemoryReader* reader = LZMA_SDK_OWNER(MemoryReader, p);
    size_t left = reader->data->size() - reader->position;
    size_t count = *size < left ? *size : left;
    if (reader->chunk != 0 && count > reader->chunk)
        count = reader->chunk;
    // Tested after the chunk cut, and a read ending exactly at failAt passes. From position 4096
    // with chunk 4096, failAt 5000 refuses the whole read and leaves the position alone.
    if (reader->failAt != std::string::npos && reader->position + count > reader->failAt)
    {
        *size = 0;
        return SZ_ERROR_READ;
    }
    memcpy(buffer, reader->data->data() + reader->position, count);
    reader->position += count;
    *size = count;
    return SZ_OK;
}

size_t WriteMemory(LzmaWriterSelf p, const void* buffer, size_t size)
{
    MemoryWriter* writer = LZMA_SDK_OWNER(MemoryWriter, p);
    // Records the size offered, even when less is taken.
    writer->calls.push_back(size);
    size_t room = writer->acceptUpTo == std::string::npos ? size
                  : writer->acceptUpTo > writer->data.size()
                      ? writer->acceptUpTo - writer->data.size()
                      : 0;
    size_t taken = size < room ? size : room;
    writer->data.append(static_cast<const char*>(buffer), taken);
    return taken;
}
} // namespace

void InitReader(MemoryReader& reader, const std::string& data)
{
    reader.stream.Read = ReadMemory;
    // Only the address is kept, so the string must outlive the reader.
    reader.data = &data;
}

void InitWriter(MemoryWriter& writer)
{
    writer.stream.Write = WriteMemory;
}

} // namespace fixture
