// A frame-buffer set with its planes and change map, and frame decoding over exact-size copies of
// video parts (so that a read past the part's end is caught by the address checker).
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "sdk/decode/video/framebuffers.h"
#include "sdk/decode/video/videoframe.h"
#include "sdk/encode/video/blockwriter.h"
#include "sdk/encode/video/planewriter.h"

namespace zelk::test {

class FrameRig {
 public:
  FrameRig(uint32_t width, uint32_t height, uint32_t frameCount = 2, bool alpha = false) {
    DescribeFrameBuffers(&fb, width, height, frameCount, alpha);
    const uint32_t chromaPitch = (fb.chromaWidth + 15) & ~15u;
    for (uint32_t s = 0; s < fb.bufferCount; ++s) {
      for (uint32_t i = 0; i < 4; ++i) {
        PlaneBuffer& p = fb.sets[s].planes[i];
        if (!p.allocate) continue;
        const bool chroma = i == kPlaneChroma1 || i == kPlaneChroma2;
        p.pitch = chroma ? chromaPitch : fb.lumaWidth;
        storage_.emplace_back(size_t{p.pitch} * (chroma ? fb.chromaHeight : fb.lumaHeight), 0);
        p.pixels = storage_.back().data();
      }
    }
    sizes = ComputeBundleSizes(width);
    mapStride = (fb.lumaWidth + 15) / 16;
    map.assign(size_t{mapStride} * ((fb.lumaHeight + 15) / 16), 0);
  }

  uint32_t Decode(const std::vector<uint8_t>& part, uint32_t flags, uint32_t movieFlags = 0,
                  bool withMap = true) {
    std::unique_ptr<uint8_t[]> exact(new uint8_t[part.size()]);
    if (!part.empty()) std::memcpy(exact.get(), part.data(), part.size());
    return ZelkDecodeVideoFrame(sizes, fb, withMap ? map.data() : nullptr, mapStride, exact.get(),
                                exact.get() + part.size(), flags, movieFlags);
  }

  // What the frame epilogue does once a decode has finished.
  void Flip() {
    if (fb.sets[fb.current ^ 1].planes[kPlaneLuma].pixels) fb.current ^= 1;
  }

  const PlaneBuffer& Current(uint32_t plane) const { return fb.sets[fb.current].planes[plane]; }

  FrameBuffers fb;
  BundleSizes sizes;
  std::vector<uint8_t> map;
  uint32_t mapStride;

 private:
  std::vector<std::vector<uint8_t>> storage_;
};

// A plane of one block kind everywhere: skips, or fills of `colour`.
inline enc::PlaneWriter UniformPlane(uint32_t width, uint32_t height, bool skip,
                                     uint8_t colour = 0) {
  enc::PlaneWriter w(width);
  for (uint32_t y = 0; y < height; y += 8) {
    w.NextRow();
    for (uint32_t x = 0; x < width; x += 8) {
      if (skip) {
        enc::WriteSkip(w);
      } else {
        enc::WriteFill(w, colour);
      }
    }
  }
  return w;
}

}  // namespace zelk::test
