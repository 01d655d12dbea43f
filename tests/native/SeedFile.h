// tests/native/SeedFile.h: one file of a fuzz target's starting corpus.
#pragma once

#include <string>

// Writes `first` and then `input` into folder/name; false when the file is not whole.
bool WriteSeed(const std::string& folder, const char* name, char first, const std::string& input);
