// Byte scans of the skip path, eight bytes a step: the length of a run of zero bytes (skip block
// types) and the number of zero bytes (unmarked change-map areas) in a range.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

namespace zelk {

namespace bytescan_detail {
inline uint64_t Load8(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}
// The top bit of every byte of w that is zero, and no other bit.
inline uint64_t ZeroBytes(uint64_t w) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  return ~(((w & kLow7) + kLow7) | w | kLow7);
}
}  // namespace bytescan_detail

// How many of p[0..n) are zero before the first byte that is not.
inline uint32_t ZeroRunLength(const uint8_t* p, uint32_t n) {
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint64_t w = bytescan_detail::Load8(p + i);
    if (w != 0) return i + static_cast<uint32_t>(std::countr_zero(w)) / 8;
  }
  while (i < n && p[i] == 0) ++i;
  return i;
}

// How many of p[0..n) are zero.
inline uint32_t CountZeroBytes(const uint8_t* p, uint32_t n) {
  uint32_t count = 0, i = 0;
  for (; i + 8 <= n; i += 8) {
    // The flags sit at bit 7 of each byte; the multiply adds them up in the top byte (no
    // population-count instruction on the baseline processor).
    const uint64_t flags = bytescan_detail::ZeroBytes(bytescan_detail::Load8(p + i)) >> 7;
    count += static_cast<uint32_t>((flags * 0x0101010101010101ull) >> 56);
  }
  for (; i < n; ++i) count += p[i] == 0;
  return count;
}

}  // namespace zelk
