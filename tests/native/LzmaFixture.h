// tests/native/LzmaFixture.h: LZMA-alone streams made for tests with the SDK's encoder,
// natively and for the target alike.
#pragma once

#include <stdint.h>

#include <string>

namespace fixture
{

struct StreamOptions
{
    uint32_t dictionarySize = 1u << 16;
    bool endMarker = false;
    bool sizeInHeader = true; // false: all 64 bits set (size unknown)
};

// Header and compressed data of `data`.
std::string EncodeAlone(const std::string& data, const StreamOptions& options = StreamOptions());

// Deterministic, partly compressible bytes (text runs, repeats and noise).
std::string SampleData(size_t size, unsigned seed);

// Header fields written over an existing stream.
void SetPropertiesByte(std::string& stream, unsigned char value);
void SetDictionarySize(std::string& stream, uint32_t value);
void SetUnpackedSize(std::string& stream, uint64_t value);

} // namespace fixture
