// tests/native/LzmaStreamFuzz.cpp: libFuzzer target for DecodeLzmaStream on arbitrary
// input. The first input byte picks how the reader hands out the data, so that the
// loop's refills fall at every place; the rest is the stream.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "MemoryStreams.h"

namespace
{
struct CheckingWriter
{
    ISeqOutStream stream;
    uint32_t sum;
};

size_t WriteChecked(LzmaWriterSelf p, const void* buffer, size_t size)
{
    CheckingWriter* writer = LZMA_SDK_OWNER(CheckingWriter, p);
    // Touch every byte handed out, so that the sanitizers see any read past the buffer.
    const unsigned char* bytes = static_cast<const unsigned char*>(buffer);
    for (size_t i = 0; i < size; ++i)
        writer->sum = writer->sum * 31 + bytes[i];
    return size;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const size_t chunks[] = {0, 1, 3, 13, 100, 4096, 65535, 65536};
    std::string stream(reinterpret_cast<const char*>(data) + 1, size - 1);
    // Dictionaries above 1 MiB are cut to 1 MiB: a header may ask for 4 GiB, and the
    // sanitizer's bookkeeping of such a block would slow every run to a crawl. The
    // decoder's logic is the same for every size; only its limit moves.
    if (stream.size() >= 5)
    {
        uint32_t dictionary = 0;
        for (int i = 0; i < 4; ++i)
            dictionary |= static_cast<uint32_t>(static_cast<unsigned char>(stream[1 + i]))
                          << (8 * i);
        if (dictionary > (1u << 20))
        {
            stream[1] = stream[2] = stream[4] = 0;
            stream[3] = 0x10;
        }
    }
    fixture::MemoryReader reader;
    fixture::InitReader(reader, stream);
    reader.chunk = chunks[data[0] % 8];
    CheckingWriter writer = {{WriteChecked}, 0};
    DecodeLzmaStream(&writer.stream, &reader.stream);
    return 0;
}
