// 8x8 block stores: copies, fills and doubled stores, a whole row per 64-bit word.
#pragma once
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zelk {

inline uint64_t LoadRow(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline void StoreRow(uint8_t* p, uint64_t v) {
  std::memcpy(p, &v, 8);
}

// Each source row is read whole before its destination row is written, so a source that overlaps
// the destination (a picture decoded in place) gives a defined result.
inline void Copy8x8(uint8_t* dst, const uint8_t* src, ptrdiff_t pitch) {
  for (int r = 0; r < 8; ++r) StoreRow(dst + r * pitch, LoadRow(src + r * pitch));
}

// 64 pixels in rows of 8.
inline void Store8x8(uint8_t* dst, ptrdiff_t pitch, const uint8_t* pixels) {
  for (int r = 0; r < 8; ++r) StoreRow(dst + r * pitch, LoadRow(pixels + 8 * r));
}

inline void Fill8x8(uint8_t* dst, ptrdiff_t pitch, uint8_t c) {
  const uint64_t v = 0x0101010101010101ull * c;
  for (int r = 0; r < 8; ++r) StoreRow(dst + r * pitch, v);
}

// Byte k is 0xFF where bit k of the index is set: a pattern row as a mask of whole bytes.
inline constexpr auto kPatternMasks = [] {
  std::array<uint64_t, 256> masks{};
  for (uint32_t p = 0; p < 256; ++p)
    for (uint32_t k = 0; k < 8; ++k)
      if (p & (1u << k)) masks[p] |= uint64_t{0xFF} << (8 * k);
  return masks;
}();

// A row of eight pixels, c1 where bit k of the pattern is 1 (bit 0 leftmost), c0 elsewhere.
inline uint64_t PatternRow(uint32_t pattern, uint8_t c0, uint8_t c1) {
  const uint64_t v0 = 0x0101010101010101ull * c0, v1 = 0x0101010101010101ull * c1;
  uint64_t mask = kPatternMasks[pattern & 0xFF];
  if constexpr (std::endian::native == std::endian::big) mask = __builtin_bswap64(mask);
  return v0 ^ (mask & (v0 ^ v1));
}

// Four source pixels a b c d as the little-endian word a a b b c c d d.
inline uint64_t DoubleFour(uint32_t v) {
  uint64_t x = v;
  x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
  x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
  return x | (x << 8);
}

// 64 pixels drawn at double size into a 16x16 area.
inline void StoreDoubled(uint8_t* dst, ptrdiff_t pitch, const uint8_t* pixels) {
  for (int r = 0; r < 8; ++r) {
    uint32_t lo, hi;
    std::memcpy(&lo, pixels + 8 * r, 4);
    std::memcpy(&hi, pixels + 8 * r + 4, 4);
    const uint64_t left = DoubleFour(lo), right = DoubleFour(hi);
    uint8_t* row = dst + 2 * r * pitch;
    StoreRow(row, left);
    StoreRow(row + 8, right);
    StoreRow(row + pitch, left);
    StoreRow(row + pitch + 8, right);
  }
}

inline void Fill16x16(uint8_t* dst, ptrdiff_t pitch, uint8_t c) {
  const uint64_t v = 0x0101010101010101ull * c;
  for (int r = 0; r < 16; ++r) {
    StoreRow(dst + r * pitch, v);
    StoreRow(dst + r * pitch + 8, v);
  }
}

}  // namespace zelk
