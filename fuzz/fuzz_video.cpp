// Decodes arbitrary bytes as the video part of a frame, for a few picture sizes and flag sets, into
// a frame-buffer set with alpha and a change map. Any read or write outside the data, the planes,
// the map or the bundle buffers is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "sdk/decode/video/framebuffers.h"
#include "sdk/decode/video/videoframe.h"

namespace {

struct Movie {
  Movie(uint32_t width, uint32_t height, uint32_t frameCount) {
    zelk::DescribeFrameBuffers(&fb, width, height, frameCount, true);
    const uint32_t chromaPitch = (fb.chromaWidth + 15) & ~15u;
    for (uint32_t s = 0; s < fb.bufferCount; ++s) {
      for (uint32_t i = 0; i < 4; ++i) {
        zelk::PlaneBuffer& p = fb.sets[s].planes[i];
        const bool chroma = i == zelk::kPlaneChroma1 || i == zelk::kPlaneChroma2;
        p.pitch = chroma ? chromaPitch : fb.lumaWidth;
        planes.emplace_back(size_t{p.pitch} * (chroma ? fb.chromaHeight : fb.lumaHeight), 0x80);
        p.pixels = planes.back().data();
      }
    }
    sizes = zelk::ComputeBundleSizes(width);
    mapStride = (fb.lumaWidth + 15) / 16;
    map.assign(size_t{mapStride} * ((fb.lumaHeight + 15) / 16), 0);
  }
  zelk::FrameBuffers fb;
  zelk::BundleSizes sizes;
  std::vector<std::vector<uint8_t>> planes;
  std::vector<uint8_t> map;
  uint32_t mapStride;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Movie movies[] = {{8, 8, 2}, {40, 24, 2}, {100, 70, 1}, {257, 33, 2}};
  static constexpr uint32_t kFlagSets[] = {0x100, 0x100 | 0x8000, 0x100 | 0x100000 | 0x200,
                                           0x100 | 0x20000};
  if (size < 1) return 0;
  Movie& movie = movies[data[0] % 4];
  const uint32_t flags = kFlagSets[(data[0] >> 2) % 4];
  const uint32_t movieFlags = (data[0] & 0x10) ? 0x100000 : 0;
  const bool withMap = (data[0] & 0x20) != 0;
  // An exact copy, so that reading past the end is seen.
  std::unique_ptr<uint8_t[]> part(new uint8_t[size - 1]);
  std::memcpy(part.get(), data + 1, size - 1);
  zelk::ZelkDecodeVideoFrame(movie.sizes, movie.fb, withMap ? movie.map.data() : nullptr,
                             movie.mapStride, part.get(), part.get() + size - 1, flags, movieFlags);
  movie.fb.current ^= movie.fb.bufferCount - 1;
  return 0;
}
