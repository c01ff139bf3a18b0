// Arbitrary bytes read as a WAV file by zelkenc's sound reader: either its sound or its error,
// never a crash, a hang or a read outside the input.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/encode/media/wavreader.h"

namespace {
constexpr size_t kMaxInput = 1 << 20;
constexpr uint64_t kMaxFrames = 1 << 22;  // a header may announce far more than the input holds
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    zelk::enc::WavReader reader(in, "fuzz.wav");
    std::vector<int16_t> samples(1024 * 2);
    uint64_t frames = 0;
    while (frames < kMaxFrames) {
      const size_t got = reader.Read(samples.data(), 1024);
      if (got == 0) break;
      frames += got;
    }
  } catch (const zelk::enc::WavError&) {
  }
  return 0;
}
