// Arbitrary bytes opened as a movie in memory and played through the async decode threads: every
// frame with one thread, then again with the frame split over two. The header's size field is
// made to match the bytes, since an in-memory movie is trusted to be as long as it says.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "zelk/zelk.h"

namespace {

constexpr size_t kHeaderBytes = 44;
constexpr size_t kSizeFieldAt = 4;
constexpr size_t kIndexCountAt = 16;
constexpr size_t kTrackCountAt = 40;
constexpr uint32_t kMaxFrames = 48;  // keeps each input quick; later frames take the same paths

uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The open takes an in-memory movie's tables in place, trusting that they lie inside it.
bool TablesInside(const uint8_t* data, size_t size) {
  const uint64_t tables = kHeaderBytes + 12 * uint64_t(Le32(data + kTrackCountAt)) +
                          4 * (uint64_t(Le32(data + kIndexCountAt)) + 1);
  return tables <= size;
}

void Play(const std::vector<uint8_t>& image, uint32_t secondThread) {
  HZELK movie = ZelkOpenMovie(image.data(), ZELK_OPEN_FROM_MEMORY | ZELK_OPEN_ALPHA);
  if (!movie) return;
  const uint32_t frames = movie->frameCount < kMaxFrames ? movie->frameCount : kMaxFrames;
  for (uint32_t k = 0; k < frames && !movie->readError; ++k) {
    ZelkDecodeFrameAsync(movie, 0, secondThread);
    ZelkDecodeFrameWait(movie);
    ZelkAdvanceFrame(movie);
  }
  ZelkCloseMovie(movie);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = ZelkStartAsyncThread(0) && ZelkStartAsyncThread(1);
  if (!started || size < kHeaderBytes || size > 0x7FFFFFFF || !TablesInside(data, size)) return 0;
  // An exact-size copy, so that the address checker sees any read past the movie.
  std::vector<uint8_t> image(data, data + size);
  const uint32_t sizeField = uint32_t(size - 8);
  for (int i = 0; i < 4; ++i) image[kSizeFieldAt + i] = uint8_t(sizeField >> (8 * i));
  Play(image, 0);
  Play(image, 1);
  return 0;
}
