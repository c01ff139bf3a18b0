#include "src/tools/zelkplay/core/storedoptions.h"

#include <cstring>

#include "src/tools/zelkplay/core/optionstring.h"

namespace zelkplay {
namespace {

constexpr size_t kMarkerChars = sizeof(kStoredOptionsMarker) - 1;

struct StoredBlock {
  char marker[kMarkerChars];
  char text[kOptionStringChars + 1];
};

constexpr StoredBlock MakeBlock() {
  StoredBlock b{};
  for (size_t i = 0; i < kMarkerChars; ++i) b.marker[i] = kStoredOptionsMarker[i];
  for (char& c : b.text) c = '~';
  return b;
}

// Not const: the block is data in the program file, which a bound copy rewrites.
StoredBlock gStored = MakeBlock();

}  // namespace

std::string StoredOptions() {
  const volatile char* text = gStored.text;
  std::string s;
  for (size_t i = 0; i < kOptionStringChars && text[i] != '~' && text[i] != '\0'; ++i) s += text[i];
  return s;
}

}  // namespace zelkplay
