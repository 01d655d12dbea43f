// tests/native/LzmaStreamTest.cpp: DecodeLzmaStream over memory, its outcome table and
// its loop. Built natively (with sanitizers) and for the target (run under Wine).
#include <gtest/gtest.h>

#include "LzmaFixture.h"
#include "MemoryStreams.h"

namespace
{

using fixture::EncodeAlone;
using fixture::SampleData;
using fixture::StreamOptions;

// Encodes sample data with the fixture, decodes it through DecodeLzmaStream over memory streams,
// and checks the result code, the output bytes and the sizes of the Write calls. Two tables drive
// the broad checks: goodCases must give the data back, and BadCases pairs damaged streams with the
// code expected of each. Decode serves the runs without faults in the reader or writer; tests that
// need a failing read or a refused write set up their own pair. Damage is done to finished
// streams, by cutting them or overwriting bytes.
struct Outcome
{
    SRes result;
    fixture::MemoryWriter writer;
};

// The reader keeps only a pointer to the stream, which is enough because decoding ends before this
// returns. The writer travels back inside the outcome, so callers can inspect both the data and
// the call sizes.
Outcome Decode(const std::string& stream, size_t chunk = 0)
{
    fixture::MemoryReader reader;
    fixture::InitReader(reader, stream);
    reader.chunk = chunk;
    Outcome outcome;
    fixture::InitWriter(outcome.writer);
    outcome.result = DecodeLzmaStream(&outcome.writer.stream, &reader.stream);
    return outcome;
}

StreamOptions Options(bool sizeInHeader, bool endMarker, uint32_t dictionary = 1u << 16)
{
    StreamOptions options;
    options.sizeInHeader = sizeInHeader;
    options.endMarker = endMarker;
    options.dictionarySize = dictionary;
    return options;
}

// Streams that decode: the sizes cross the 65,536-byte buffers of the loop.
struct GoodCase
{
    const char* name;
    size_t size;
    bool sizeInHeader;
    bool endMarker;
    // The most bytes one read hands out; 0 leaves requests uncut. With 1, the 5000-byte case needs
    // a separate read for each byte of its stream.
    size_t readerChunk;
};

const GoodCase goodCases[] = {
    {"empty, declared", 0, true, false, 0},
    {"empty, end marker only", 0, false, true, 0},
    {"one byte", 1, true, false, 0},
    {"one buffer less one", 65535, true, false, 0},
    {"exactly one buffer", 65536, true, false, 0},
    {"one buffer and one", 65537, true, false, 0},
    {"several buffers", 300000, true, false, 0},
    {"declared size and an end marker", 100000, true, true, 0},
    {"size unknown, end marker", 200000, false, true, 0},
    {"size unknown, end marker, reader in small pieces", 70000, false, true, 977},
    {"declared, reader one byte at a time", 5000, true, false, 1},
};

TEST(LzmaStream, DecodesWhatTheEncoderWrote)
{
    for (const GoodCase& c : goodCases)
    {
        // The size doubles as the seed, so a failing case can be reproduced from its table row
        // alone.
        std::string data = SampleData(c.size, static_cast<unsigned>(c.size));
        std::string stream = EncodeAlone(data, Options(c.sizeInHeader, c.endMarker));
        Outcome outcome = Decode(stream, c.readerChunk);
        EXPECT_EQ(SZ_OK, outcome.result) << c.name;
        EXPECT_TRUE(outcome.writer.data == data) << c.name;
        for (size_t size : outcome.writer.calls)
            EXPECT_LE(size, 65536u) << c.name;
    }
}

TEST(LzmaStream, DictionaryBelow4096CountsAs4096)
{
    std::string data = SampleData(20000, 7);
    for (uint32_t dictionary : {0u, 1u, 1024u, 4095u})
    {
        // Encoded with a real 4096-byte dictionary, then relabelled: matches may reach back up to
        // 4096 bytes, so the output is right only if the decoder raises the smaller header value
        // to 4096.
        std::string stream = EncodeAlone(data, Options(true, false, 4096));
        fixture::SetDictionarySize(stream, dictionary);
        Outcome outcome = Decode(stream);
        EXPECT_EQ(SZ_OK, outcome.result) << dictionary;
        EXPECT_TRUE(outcome.writer.data == data) << dictionary;
    }
}

// Streams that fail, each with the code that reports it.
struct BadCase
{
    const char* name;
    std::string stream;
    SRes expected;
};

std::vector<BadCase> BadCases()
{
    // 150000 bytes is more than two 65,536-byte buffers, so the cut and patched streams can fail
    // after output has already been written.
    std::string data = SampleData(150000, 3);
    std::string declared = EncodeAlone(data, Options(true, false));
    std::string unknownWithoutMarker = EncodeAlone(data, Options(false, false));
    std::string marked = EncodeAlone(data, Options(false, true));

    std::vector<BadCase> cases;
    cases.push_back({"no bytes at all", std::string(), SZ_ERROR_INPUT_EOF});
    cases.push_back({"one byte", declared.substr(0, 1), SZ_ERROR_INPUT_EOF});
    cases.push_back({"twelve bytes", declared.substr(0, 12), SZ_ERROR_INPUT_EOF});
    // With all 13 header bytes present the failure moves from the header read to the decode loop,
    // hence a data error and not an end-of-input one.
    cases.push_back({"header only", declared.substr(0, 13), SZ_ERROR_DATA});
    // The properties byte packs three parameters with 9, 5 and 5 possible values, so 224 is the
    // highest valid byte and 225 the first bad one.
    for (int value : {225, 226, 255})
    {
        std::string stream = declared;
        fixture::SetPropertiesByte(stream, static_cast<unsigned char>(value));
        cases.push_back({"properties byte 225 or above", stream, SZ_ERROR_UNSUPPORTED});
    }
    // Nothing in this stream says where it stops: the decoder uses up the input and still expects
    // more.
    cases.push_back({"size unknown, no end marker", unknownWithoutMarker, SZ_ERROR_DATA});
    cases.push_back({"input ends before the declared size", declared.substr(0, declared.size() / 2),
                     SZ_ERROR_DATA});
    cases.push_back({"input ends inside the last buffer", declared.substr(0, declared.size() - 5),
                     SZ_ERROR_DATA});
    cases.push_back({"end marker before the declared size",
                     [&]
                     {
                         std::string stream = marked;
                         // The marker comes after 150000 bytes while the header now promises
                         // 150010.
                         fixture::SetUnpackedSize(stream, data.size() + 10);
                         return stream;
                     }(),
                     SZ_ERROR_DATA});
    // Finished with LZMA_FINISH_END, a stream that goes on past its declared size fails.
    cases.push_back({"more content than the declared size",
                     [&]
                     {
                         std::string stream = declared;
                         // The header now declares 149000 bytes, but the compressed data holds
                         // 150000.
                         fixture::SetUnpackedSize(stream, data.size() - 1000);
                         return stream;
                     }(),
                     SZ_ERROR_DATA});
    cases.push_back({"first range-coder byte not zero",
                     [&]
                     {
                         std::string stream = declared;
                         // Index 13 is the first byte after the header, and the LZMA format
                         // requires it to be zero.
                         stream[13] = '\x55';
                         return stream;
                     }(),
                     SZ_ERROR_DATA});
    return cases;
}

TEST(LzmaStream, FailuresReportTheirCode)
{
    for (const BadCase& c : BadCases())
        EXPECT_EQ(c.expected, Decode(c.stream).result) << c.name;
}

TEST(LzmaStream, OutputIsWrittenInThePassThatProducesIt)
{
    std::string data = SampleData(150000, 11);
    std::string stream = EncodeAlone(data, Options(true, false));
    // Half the compressed data is enough to produce some output but cannot reach the declared
    // size.
    stream.resize(stream.size() / 2);
    Outcome outcome = Decode(stream);
    ASSERT_EQ(SZ_ERROR_DATA, outcome.result);
    // The good part stands written, and the pass that found no progress wrote nothing.
    ASSERT_FALSE(outcome.writer.data.empty());
    // Checks that the output is a prefix of the original; its exact length depends on where the
    // cut fell, so it is not tested.
    EXPECT_TRUE(data.compare(0, outcome.writer.data.size(), outcome.writer.data) == 0);
    ASSERT_FALSE(outcome.writer.calls.empty());
    // The last pass still calls the writer, with size 0, so the call list ends in a zero.
    EXPECT_EQ(0u, outcome.writer.calls.back());
}

TEST(LzmaStream, AShortWriteEndsTheDecodeWithAWriteError)
{
    std::string data = SampleData(200000, 5);
    std::string stream = EncodeAlone(data, Options(true, false));
    // The limits cover a writer that takes nothing, one that stops within the first buffer's
    // worth, one that stops at exactly one buffer's worth and one that stops later. All lie below
    // 200000, so a write must fall short.
    for (size_t accept : {size_t(0), size_t(100), size_t(65536), size_t(150000)})
    {
        fixture::MemoryReader reader;
        fixture::InitReader(reader, stream);
        fixture::MemoryWriter writer;
        fixture::InitWriter(writer);
        writer.acceptUpTo = accept;
        EXPECT_EQ(SZ_ERROR_WRITE, DecodeLzmaStream(&writer.stream, &reader.stream)) << accept;
        // The writer fills up to its limit before refusing, so the total matches however the
        // output was split into calls.
        EXPECT_EQ(accept, writer.data.size());
    }
}

TEST(LzmaStream, TheWriteIsTestedBeforeTheDecoderResult)
{
    // A stream that goes on past its declared size, all within one pass: that pass
    // yields the declared output and the decoder's error together.
    std::string data = SampleData(30000, 9);
    std::string stream = EncodeAlone(data, Options(true, false));
    fixture::SetUnpackedSize(stream, data.size() - 1000);
    Outcome plain = Decode(stream);
    ASSERT_EQ(SZ_ERROR_DATA, plain.result);
    // One call carrying all 29000 declared bytes shows that output and error came from the same
    // pass, which the second half of the test depends on.
    ASSERT_EQ(1u, plain.writer.calls.size());
    ASSERT_EQ(data.size() - 1000, plain.writer.data.size());

    fixture::MemoryReader reader;
    fixture::InitReader(reader, stream);
    fixture::MemoryWriter refusing;
    fixture::InitWriter(refusing);
    // The same stream now meets a writer that takes nothing. Both errors are due in one pass, and
    // the write error must win over SZ_ERROR_DATA.
    refusing.acceptUpTo = 0;
    EXPECT_EQ(SZ_ERROR_WRITE, DecodeLzmaStream(&refusing.stream, &reader.stream));
}

TEST(LzmaStream, AReadErrorIsPassedOn)
{
    std::string stream = EncodeAlone(SampleData(200000, 1), Options(true, false));
    // Offsets 0 and 5 fail within the header, 13 lets the header through and fails on the first
    // compressed byte, and the last one fails midway through the data.
    for (size_t failAt : {size_t(0), size_t(5), size_t(13), stream.size() / 2})
    {
        fixture::MemoryReader reader;
        fixture::InitReader(reader, stream);
        // Small pieces let the reader advance before the fault; a single large request could cross
        // the halfway offset at once.
        reader.chunk = 4096;
        reader.failAt = failAt;
        fixture::MemoryWriter writer;
        fixture::InitWriter(writer);
        EXPECT_EQ(SZ_ERROR_READ, DecodeLzmaStream(&writer.stream, &reader.stream)) << failAt;
    }
}

TEST(LzmaStream, ADictionaryThatCannotBeAllocatedIsAMemoryError)
{
    if (sizeof(void*) > 4)
        GTEST_SKIP() << "a 4 GiB block cannot fail reliably in a 64-bit process";
    std::string stream = EncodeAlone(SampleData(1000, 2), Options(true, false));
    // The stream itself was encoded with a 64 KiB dictionary; only the header asks for nearly 4
    // GiB, more than a 32-bit process can allocate.
    fixture::SetDictionarySize(stream, 0xFFFFFFFFu);
    EXPECT_EQ(SZ_ERROR_MEM, Decode(stream).result);
}

TEST(LzmaStream, TheAllocatorGivesNullForZeroBytes)
{
    EXPECT_EQ(nullptr, LzmaAllocator.Alloc(&LzmaAllocator, 0));
    // The non-zero request rules out an allocator that returns null every time.
    void* block = LzmaAllocator.Alloc(&LzmaAllocator, 16);
    EXPECT_NE(nullptr, block);
    LzmaAllocator.Free(&LzmaAllocator, block);
}

} // namespace
