// The bit reader that every video bit passes through: little-endian 32-bit words, bits taken from
// bit 0 upward, multi-bit values assembled least significant bit first.
#pragma once
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zelk {

// Reads near the end of a frame's data: the bundle and block layers compare the word position with
// the data end only at a few places and may run a few words beyond it on damaged input, and a
// damaged length word may start a plane anywhere. Rather than ask every caller for slack after its
// packet, every word fetch is bounded: bytes at or past `size` read as zero. Positions are byte
// offsets from the start of the frame's video data (never pointers), so they may run past the
// data freely and the position arithmetic of the frame layouts is unaffected.
//
// The format's positions are those of a reader that holds one 32-bit word at a time and loads the
// next only when a read needs more bits: after B bits from `start` it has loaded
// start + 4 * ceil(B / 32). This reader keeps up to two words ahead in a 64-bit cache, so that
// most reads need no load, and reports the one-word reader's position and bit count from it.
struct VideoBitReader {
  uint64_t cache;         // loaded, not yet consumed; next bit is bit 0; bits above `cached` are 0
  uint32_t cached;        // valid bits in `cache`, 0 to 64
  size_t next;            // offset of the next word to load into the cache
  const uint8_t* origin;  // offset 0
  size_t size;            // bytes readable from origin

  void Start(const uint8_t* data, size_t dataSize, size_t startOffset) {
    cache = 0;
    cached = 0;
    next = startOffset;
    origin = data;
    size = dataSize;
  }

  // The word at `offset`.
  uint32_t FetchAt(size_t offset) const {
    uint32_t w;
    if (offset < size && size - offset >= 4) [[likely]] {
      std::memcpy(&w, origin + offset, 4);
      if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap32(w);
      return w;
    }
    w = 0;
    for (size_t i = offset; i < size; ++i) w |= uint32_t{origin[i]} << (8 * (i - offset));
    return w;
  }

  // Loads whole words until more than 32 bits are cached.
  void Refill() {
    if (cached <= 32 && next < size && size - next >= 8) [[likely]] {
      uint64_t w;
      std::memcpy(&w, origin + next, 8);
      if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
      if (cached == 0) {
        cache = w;
        cached = 64;
        next += 8;
        return;
      }
      cache |= (w & 0xFFFFFFFFu) << cached;
      cached += 32;
      next += 4;
      return;
    }
    while (cached <= 32) {
      cache |= uint64_t{FetchAt(next)} << cached;
      cached += 32;
      next += 4;
    }
  }

  // n from 0 to 32.
  uint32_t Read(uint32_t n) {
    if (cached < n) Refill();
    const auto v = static_cast<uint32_t>(cache & ((uint64_t{1} << n) - 1));
    cache >>= n;
    cached -= n;
    return v;
  }

  uint32_t ReadBit() {
    if (cached == 0) Refill();
    const auto v = static_cast<uint32_t>(cache & 1);
    cache >>= 1;
    --cached;
    return v;
  }

  // The next n bits (0 to 32) as a number, first bit least significant; nothing is consumed and the
  // word position does not move.
  uint32_t Peek(uint32_t n) {
    if (cached < n) Refill();
    return static_cast<uint32_t>(cache & ((uint64_t{1} << n) - 1));
  }

  // Consumes n bits (0 to 32), typically after a Peek.
  void Skip(uint32_t n) {
    if (cached < n) Refill();
    cache >>= n;
    cached -= n;
  }

  // Consumes n bits that a Peek of at least n has brought into the cache.
  void SkipPeeked(uint32_t n) {
    cache >>= n;
    cached -= n;
  }

  // Consumes zero bits, at most `most`, up to the next one bit; returns how many.
  uint32_t SkipZeros(uint32_t most) {
    uint32_t done = 0;
    while (done < most) {
      if (cached == 0) Refill();
      const uint32_t zeros =
          std::min<uint32_t>({static_cast<uint32_t>(std::countr_zero(cache)), cached, most - done});
      cache >>= zeros & 63;  // 64 zeros only when the cache is 0
      cached -= zeros;
      done += zeros;
      if (cached != 0) break;  // stopped at a one bit or at `most`
    }
    return done;
  }

  // Offset of the first word that the one-word reader would not have loaded yet.
  size_t WordPosition() const { return next - 4 * (cached / 32); }
  // WordPosition() < end, mostly decided by one compare: the cache never starts behind it.
  bool WordPositionBelow(size_t end) const { return next < end || WordPosition() < end; }
  // Bits that the one-word reader would hold: 0 to 31.
  uint32_t WordBits() const { return cached % 32; }
};

}  // namespace zelk
