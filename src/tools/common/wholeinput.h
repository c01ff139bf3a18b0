// A movie read whole into memory, for inputs that cannot be read at positions: "-" (standard
// input) and pipes or other files that cannot seek.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zelktool {

// True when the input is "-" or a file whose position cannot be set.
bool NeedsWholeRead(const std::string& path);

// Reads every byte of the input; false with the system's reason in *error.
bool ReadWhole(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);

}  // namespace zelktool
