// tests/native/LzmaFixture.cpp: see LzmaFixture.h.
#include "LzmaFixture.h"

#include <stdlib.h>

#include "LzmaEnc.h"
#include "payload/LzmaSdk.h"

namespace fixture
{

namespace
{
// Builds the streams the tests decode and patches their headers. EncodeAlone runs the SDK's
// encoder with a malloc-based allocator and lays the result behind a 13-byte header: 5 bytes of
// properties, then 8 of unpacked size. SampleData supplies repeatable input for it, and the Set
// functions overwrite single header fields without touching the compressed data, so a header can
// be made to contradict its content.
void* AllocBlock(LzmaAllocSelf, size_t size)
{
    return size == 0 ? NULL : malloc(size);
}
void FreeBlock(LzmaAllocSelf, void* address)
{
    free(address);
}
ISzAlloc allocator = {AllocBlock, FreeBlock};
} // namespace

std::string EncodeAlone(const std::string& data, const StreamOptions& options)
{
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = 5;
    props.dictSize = options.dictionarySize;
    props.writeEndMark = options.endMarker ? 1 : 0;
    props.numThreads = 1;

    // Room for data that does not shrink: the header, one and a half times the input and 1024
    // spare bytes, so empty input still gets 1037 bytes.
    std::string out(13 + data.size() + data.size() / 2 + 1024, '\0');
    SizeT propsSize = LZMA_PROPS_SIZE;
    SizeT destLen = out.size() - 13;
    // destLen goes in as the room behind the header and comes back as the compressed length, which
    // the resize below relies on.
    SRes res = LzmaEncode(reinterpret_cast<Byte*>(&out[13]), &destLen,
                          reinterpret_cast<const Byte*>(data.data()), data.size(), &props,
                          reinterpret_cast<Byte*>(&out[0]), &propsSize, props.writeEndMark, NULL,
                          &allocator, &allocator);
    if (res != SZ_OK)
        abort();
    out.resize(13 + destLen);
    SetUnpackedSize(out, options.sizeInHeader ? data.size() : ~uint64_t(0));
    return out;
}

std::string SampleData(size_t size, unsigned seed)
{
    static const char* const words[] = {"Corvane ", "TOLVA ",   "setup ",  "payload ",
                                        "module ",  "licence ", "readme ", "help "};
    std::string out;
    out.reserve(size);
    // Unsigned arithmetic wraps, so a seed gives the same bytes on every platform; the added 1
    // keeps seed 0 from starting at state 0.
    uint32_t state = seed * 2654435761u + 1;
    while (out.size() < size)
    {
        state = state * 1103515245u + 12345u;
        switch ((state >> 16) % 3)
        {
        case 0: // a word
            out.append(words[(state >> 8) % 8]);
            break;
        case 1: // a repeat of something earlier
            // Above 64 bytes the modulus is at least 33, and from + 31 stays inside the text
            // already written. Shorter text appends nothing and the loop draws again.
            if (out.size() > 64)
            {
                size_t from = (state >> 4) % (out.size() - 32);
                for (int i = 0; i < 32 && out.size() < size; ++i)
                    out.push_back(out[from + i]);
            }
            break;
        default: // noise
            out.push_back(static_cast<char>(state >> 24));
        }
    }
    // A word may run past the requested size, so the tail is cut.
    out.resize(size);
    return out;
}

void SetPropertiesByte(std::string& stream, unsigned char value)
{
    stream[0] = static_cast<char>(value);
}

void SetDictionarySize(std::string& stream, uint32_t value)
{
    // Least significant byte first: 65536 is stored as 0, 0, 1, 0.
    for (int i = 0; i < 4; ++i)
        stream[1 + i] = static_cast<char>(value >> (8 * i));
}

void SetUnpackedSize(std::string& stream, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        stream[5 + i] = static_cast<char>(value >> (8 * i));
}

} // namespace fixture
