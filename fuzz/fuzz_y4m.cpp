// Arbitrary bytes read as a YUV4MPEG2 stream by zelkenc's picture reader: its pictures or its
// error, never a crash, a hang or a read outside the input.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

#include "src/tools/zelkenc/y4mreader.h"

namespace {
constexpr size_t kMaxInput = 1 << 20;
constexpr int kMaxPictures = 64;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    zelkenc::Y4mReader reader(in, "fuzz.y4m");
    zelkenc::Y4mPicture picture;
    for (int n = 0; n < kMaxPictures && reader.Next(picture); ++n) {
    }
  } catch (const std::runtime_error&) {
  }
  return 0;
}
