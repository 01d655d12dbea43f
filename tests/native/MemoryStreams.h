// tests/native/MemoryStreams.h: a reader and a writer over memory, with faults to order.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

#include "payload/LzmaStream.h"

namespace fixture
{

struct MemoryReader
{
    ISeqInStream stream; // first: the SDK passes a pointer to it
    const std::string* data;
    size_t position = 0;
    size_t chunk = 0;                  // at most this much a call (0: as asked)
    size_t failAt = std::string::npos; // a read that would pass this offset fails
};

struct MemoryWriter
{
    ISeqOutStream stream;
    std::string data;
    std::vector<size_t> calls;             // the size of every Write
    size_t acceptUpTo = std::string::npos; // bytes taken in all; the rest is refused
};

void InitReader(MemoryReader& reader, const std::string& data);
void InitWriter(MemoryWriter& writer);

} // namespace fixture
