// tests/native/FuzzSeeds.cpp: writes a small starting corpus for the fuzz target:
// valid streams of each kind, prefixed with the reader-chunk byte.
#include <stdio.h>

#include <string>

#include "LzmaFixture.h"
#include "SeedFile.h"

// Encodes four sample streams and hands each to WriteSeed with a name and the number for its chunk
// byte. The calls are chained with &&, so the first failure skips the rest and the exit code is 1;
// a wrong argument count gives 2.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: lzma_fuzz_seeds FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    fixture::StreamOptions declared;
    fixture::StreamOptions marked;
    marked.endMarker = true;
    marked.sizeInHeader = false;
    fixture::StreamOptions small;
    small.dictionarySize = 4096;
    // The fuzz target takes that byte modulo 8 as an index into its chunk table: 0 reads as asked,
    // 3 gives 13 bytes a call, 5 gives 4096, 1 gives one.
    bool ok = WriteSeed(folder, "declared", 0,
                        fixture::EncodeAlone(fixture::SampleData(3000, 1), declared)) &&
              WriteSeed(folder, "marked", 3,
                        fixture::EncodeAlone(fixture::SampleData(2000, 2), marked)) &&
              WriteSeed(folder, "small-dictionary", 5,
                        fixture::EncodeAlone(fixture::SampleData(9000, 3), small)) &&
              WriteSeed(folder, "empty", 1, fixture::EncodeAlone(std::string(), marked));
    return ok ? 0 : 1;
}
