// Pixel measures on 8x8 and 16x16 blocks used by the block decisions.
#pragma once
#include <cstdint>
#include <cstdlib>

namespace zelk::enc {

// Sum of squared differences of an n x n block.
inline uint32_t BlockSse(const uint8_t* a, uint32_t aPitch, const uint8_t* b, uint32_t bPitch,
                         uint32_t n = 8) {
  uint32_t sum = 0;
  for (uint32_t r = 0; r < n; ++r, a += aPitch, b += bPitch)
    for (uint32_t c = 0; c < n; ++c) {
      const int d = int(a[c]) - int(b[c]);
      sum += uint32_t(d * d);
    }
  return sum;
}

// Sum of absolute differences of an 8x8 block.
inline uint32_t BlockSad(const uint8_t* a, uint32_t aPitch, const uint8_t* b, uint32_t bPitch) {
  uint32_t sum = 0;
  for (uint32_t r = 0; r < 8; ++r, a += aPitch, b += bPitch)
    for (uint32_t c = 0; c < 8; ++c) sum += uint32_t(std::abs(int(a[c]) - int(b[c])));
  return sum;
}

// A 16x16 area averaged down to 8x8 (rounded), 8 bytes a row.
inline void Downsample16(const uint8_t* src, uint32_t pitch, uint8_t out[64]) {
  for (uint32_t r = 0; r < 8; ++r)
    for (uint32_t c = 0; c < 8; ++c) {
      const uint8_t* p = src + 2 * r * pitch + 2 * c;
      out[r * 8 + c] = uint8_t((p[0] + p[1] + p[pitch] + p[pitch + 1] + 2) >> 2);
    }
}

// An 8x8 block (8 bytes a row) drawn at double size into a 16x16 area.
inline void Upsample8(const uint8_t in[64], uint8_t* dst, uint32_t pitch) {
  for (uint32_t r = 0; r < 16; ++r)
    for (uint32_t c = 0; c < 16; ++c) dst[r * pitch + c] = in[(r / 2) * 8 + c / 2];
}

}  // namespace zelk::enc
