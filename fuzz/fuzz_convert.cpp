// Arbitrary bytes played as a movie in memory, every frame converted into the caller's buffer
// (a different layout each frame, top-down or bottom-up, sometimes every pixel) and its changed
// rectangles found. The input's last byte picks the first layout, the scaling mode and whether
// the frame is split over two threads.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zelk/zelk.h"

namespace {

constexpr size_t kHeaderBytes = 44;
constexpr size_t kSizeFieldAt = 4;
constexpr size_t kIndexCountAt = 16;
constexpr size_t kTrackCountAt = 40;
constexpr uint32_t kMaxInput = 0x40000;
constexpr uint32_t kMaxFrames = 24;
constexpr uint64_t kMaxPixels = 1u << 21;  // larger pictures are opened and decoded only
constexpr uint32_t kBytesPerPixel = 4;     // the widest layout

uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

bool TablesInside(const uint8_t* data, size_t size) {
  const uint64_t tables = kHeaderBytes + 12 * uint64_t(Le32(data + kTrackCountAt)) +
                          4 * (uint64_t(Le32(data + kIndexCountAt)) + 1);
  return tables <= size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = ZelkStartAsyncThread(0) && ZelkStartAsyncThread(1);
  if (!started || size < kHeaderBytes || size > kMaxInput || !TablesInside(data, size)) return 0;
  const uint8_t mode = data[size - 1];
  // An exact-size copy whose size field matches it: a movie in memory is trusted to be as long as
  // its header says.
  std::vector<uint8_t> image(data, data + size);
  PutLe32(image.data() + kSizeFieldAt, uint32_t(size - 8));
  const uint32_t scale = (mode >> 4) & 7;
  HZELK movie = ZelkOpenMovie(
      image.data(), ZELK_OPEN_FROM_MEMORY | ZELK_OPEN_ALPHA | (scale << ZELK_OPEN_SCALE_SHIFT));
  if (!movie) return 0;
  const uint64_t pixels = uint64_t(movie->width) * movie->height;
  const uint32_t pitch = movie->width * kBytesPerPixel;
  // Room for the widest layout, and for YV12's two chroma planes of half the pitch behind it.
  std::vector<uint8_t> buffer;
  if (pixels <= kMaxPixels)
    buffer.resize(size_t(pitch) * movie->height + size_t(pitch / 2) * (movie->height / 2) * 2);
  const uint32_t frames = std::min(movie->frameCount, kMaxFrames);
  for (uint32_t k = 0; k < frames; ++k) {
    if (ZelkDecodeFrameAsync(movie, 0, (mode & 8) ? 1 : 0)) ZelkDecodeFrameWait(movie);
    if (!buffer.empty()) {
      uint32_t flags = (mode + k) & ZELK_CONVERT_FORMAT_MASK;
      if (k % 3 == 2) flags |= ZELK_CONVERT_ALL;
      if (mode & 0x80) flags |= ZELK_CONVERT_SHOW_ALPHA;
      ZelkConvertFrame(movie, buffer.data(), (k & 1) ? -int32_t(pitch) : int32_t(pitch),
                       movie->height, movie->width, movie->height, flags | ZELK_CONVERT_NEVER_SKIP);
      ZelkGetDirtyRects(movie, (k & 2) ? ZELK_BUFFER_STRETCHED : 0);
    }
    ZelkAdvanceFrame(movie);
  }
  ZelkCloseMovie(movie);
  return 0;
}
