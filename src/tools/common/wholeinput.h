// A movie read whole into memory, for inputs that cannot be read at positions: "-" (standard
// input) and pipes or other files that cannot seek.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zelktool {

enum class InputKind {
  kSeekable,  // a file to read at positions: nothing was read
  kWhole,     // "-" or an input that cannot seek: *bytes holds all of it
  kFailed,    // *error holds the system's reason
};

// Opens the input once and, unless it can seek, reads every byte of it (a pipe can be opened and
// read only once).
InputKind ReadUnlessSeekable(const std::string& path, std::vector<uint8_t>* bytes,
                             std::string* error);

}  // namespace zelktool
