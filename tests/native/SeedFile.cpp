// tests/native/SeedFile.cpp: one file of a fuzz target's starting corpus.
#include "SeedFile.h"

#include <stdio.h>

// Writes the selecting byte and the input as one binary file, replacing any earlier one; the
// folder must already exist.
bool WriteSeed(const std::string& folder, const char* name, char first, const std::string& input)
{
    std::string path = folder + "/" + name;
    FILE* file = fopen(path.c_str(), "wb");
    if (file == NULL)
        return false;
    std::string bytes = std::string(1, first) + input;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing comes first, so a failed write still releases the file.
    return fclose(file) == 0 && ok;
}
