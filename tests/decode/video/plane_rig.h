// Decoding a plane built with the plane writer, with a recognisable previous picture and a
// destination that shows which pixels were written.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "sdk/decode/video/plane.h"
#include "sdk/encode/video/planewriter.h"

namespace zelk::test {

inline constexpr uint8_t kUntouched = 0xEE;

// Neighbours differ by 7 across and 13 down, modulo 256, so a copy displaced by one pixel shows
// up. Position (11, 2) gives 77 + 26 + 1 = 104.
inline uint8_t PreviousPixel(uint32_t x, uint32_t y) {
  return static_cast<uint8_t>(x * 7 + y * 13 + 1);
}

class PlaneRig {
 public:
  PlaneRig(uint32_t width, uint32_t height, uint32_t pitch = 0)
      : width(width), height(height), pitch(pitch ? pitch : width) {
    // this-> is needed because the parameter hides the member and may still be 0, which stands for
    // a pitch equal to the width.
    prev.resize(size_t{this->pitch} * height);
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < this->pitch; ++x) prev[y * this->pitch + x] = PreviousPixel(x, y);
    dest.assign(prev.size(), kUntouched);
    // One byte for each 16x16 area, rounded up: 40x24 gives 3 by 2. Tests wanting another layout
    // replace mapStride and map before decoding.
    mapStride = (width + 15) / 16;
    map.assign(size_t{mapStride} * ((height + 15) / 16), 0);
  }

  // mapStep 0: no map. inPlace decodes into the previous picture.
  size_t Decode(const enc::PlaneWriter& writer, uint32_t mapStep = 0, bool inPlace = false,
                uint32_t flags = 0, size_t dataEnd = 0) {
    const std::vector<uint8_t> bytes = writer.Finish().Bytes();
    // An explicit dataEnd lets a test stop decoding early; 0 selects the full length plus 4.
    const PlaneData data{bytes.data(), bytes.size(), 0, dataEnd ? dataEnd : bytes.size() + 4};
    const BundleSizes sizes = ComputeBundleSizes(width);
    std::vector<std::unique_ptr<uint64_t[]>> storage;
    uint8_t* buffers[kBundleCount];
    for (uint32_t i = 0; i < kBundleCount; ++i) {
      // Zeroed 64-bit words keep each buffer aligned, with at least 8 bytes to spare.
      storage.emplace_back(new uint64_t[sizes.bytes[i] / 8 + 2]());
      buffers[i] = reinterpret_cast<uint8_t*>(storage.back().get());
    }
    uint8_t scratch = 0;
    const ChangeMarks marks =
        mapStep ? ChangeMarks{map.data(), mapStride, mapStep} : ChangeMarks{&scratch, 0, 0};
    uint8_t* out = inPlace ? prev.data() : dest.data();
    return ZelkDecodePlane(data, prev.data(), out, width, height, pitch, marks, buffers, flags,
                           &unchanged);
  }

  // Reads dest only; after in-place decoding the result is in prev.
  uint8_t At(uint32_t x, uint32_t y) const { return dest[size_t{y} * pitch + x]; }

  uint32_t width, height, pitch;
  std::vector<uint8_t> prev, dest, map;
  uint32_t mapStride;
  uint32_t unchanged = 0;
};

}  // namespace zelk::test
