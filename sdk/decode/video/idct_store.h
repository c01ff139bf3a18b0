// Writing a finished 8x8 block of bytes into a plane, row by row in whole 64-bit words.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sdk/decode/video/blockops.h"

namespace zelk::idct_detail {

inline void PutRows(const uint8_t pixels[64], uint8_t* dst, ptrdiff_t pitch) {
  for (int r = 0; r < 8; ++r) StoreRow(dst + r * pitch, LoadRow(pixels + r * 8));
}

// Bytes 0 to 3 of `half`, each written twice: b0 b0 b1 b1 b2 b2 b3 b3 in memory order.
inline uint64_t DoubleBytes(uint32_t half) {
  uint64_t t = half;
  t = (t | (t << 16)) & 0x0000FFFF0000FFFFull;
  t = (t | (t << 8)) & 0x00FF00FF00FF00FFull;
  return t | (t << 8);
}

inline void PutRowsScaled(const uint8_t pixels[64], uint8_t* dst, ptrdiff_t pitch) {
  for (int r = 0; r < 8; ++r) {
    uint32_t left;
    uint32_t right;
    std::memcpy(&left, pixels + r * 8, 4);
    std::memcpy(&right, pixels + r * 8 + 4, 4);
    const uint64_t wideLeft = DoubleBytes(left);
    const uint64_t wideRight = DoubleBytes(right);
    uint8_t* top = dst + 2 * r * pitch;
    StoreRow(top, wideLeft);
    StoreRow(top + 8, wideRight);
    StoreRow(top + pitch, wideLeft);
    StoreRow(top + pitch + 8, wideRight);
  }
}

// Eight byte-wise additions modulo 256 in one word: no carry crosses a byte.
inline uint64_t AddBytes(uint64_t a, uint64_t b) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  return ((a & kLow7) + (b & kLow7)) ^ ((a ^ b) & ~kLow7);
}

// dst = src + pixels modulo 256. Each source row is loaded whole before its destination row is
// stored, so overlapping blocks of a plane decoded in place give one defined result.
inline void AddRows(const uint8_t pixels[64], uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src,
                    ptrdiff_t srcPitch) {
  for (int r = 0; r < 8; ++r) {
    StoreRow(dst + r * dstPitch, AddBytes(LoadRow(src + r * srcPitch), LoadRow(pixels + r * 8)));
  }
}

}  // namespace zelk::idct_detail
