// Small movies made by our own writer, and the places to open them from.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sdk/encode/containerwriter.h"
#include "zelk/zelk.h"

namespace zelk::test {

// A version-'i' 64 × 48 movie at 25 fps whose frame k has a video part of `frameBytes(k)` bytes
// of a pattern unique to the frame, and an audio part of 8 bytes for every track.
struct MovieRecipe {
  uint32_t frames = 10;
  uint32_t videoBytes = 1000;  // frame k gets videoBytes + 7 × k bytes
  uint32_t keyEvery = 5;
  enc::MovieSpec layout = DefaultSpec();

  static enc::MovieSpec DefaultSpec() {
    enc::MovieSpec s;
    s.width = 64;
    s.height = 48;
    return s;
  }
};

std::vector<uint8_t> MakeMovie(const MovieRecipe& recipe);

// A movie long enough to stream with a small read-ahead ring: 60 frames of about 10 KB.
MovieRecipe StreamingRecipe();

// Byte i of the header's 32-bit field at `offset`, little-endian.
void PutLe32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);
uint32_t GetLe32(const uint8_t* p);

// The bytes of frame `number` (from 1) as the index of `movie` places them.
std::vector<uint8_t> PacketOf(const std::vector<uint8_t>& movie, uint32_t number);

// A file that is removed when the object goes.
class TempFile {
 public:
  explicit TempFile(const std::vector<uint8_t>& bytes);
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

inline const void* DescriptorName(intptr_t fd) {
  return reinterpret_cast<const void*>(fd);
}

}  // namespace zelk::test
