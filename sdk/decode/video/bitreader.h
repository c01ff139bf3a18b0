// The bit reader that every video bit passes through: little-endian 32-bit words, bits taken from
// bit 0 upward, multi-bit values assembled least significant bit first.
#pragma once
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
struct VideoBitReader {
  uint32_t bits;          // loaded, not yet consumed; next bit is bit 0
  uint32_t count;         // valid bits in `bits`, 0 to 31 between reads
  size_t word;            // offset of the next word to load
  const uint8_t* origin;  // offset 0
  size_t size;            // bytes readable from origin

  void Start(const uint8_t* data, size_t dataSize, size_t startOffset) {
    bits = 0;
    count = 0;
    word = startOffset;
    origin = data;
    size = dataSize;
  }

  // The word at `word`, without advancing.
  uint32_t Fetch() const {
    uint32_t w;
    if (word < size && size - word >= 4) [[likely]] {
      std::memcpy(&w, origin + word, 4);
      if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap32(w);
      return w;
    }
    w = 0;
    for (size_t i = word; i < size; ++i) w |= uint32_t{origin[i]} << (8 * (i - word));
    return w;
  }

  // n from 0 to 31.
  uint32_t Read(uint32_t n) {
    const uint32_t mask = (1u << n) - 1;
    if (count >= n) {
      const uint32_t v = bits & mask;
      bits >>= n;
      count -= n;
      return v;
    }
    const uint32_t w = Fetch();
    word += 4;
    const uint32_t v = (bits | (w << count)) & mask;
    bits = w >> (n - count);
    count += 32 - n;
    return v;
  }

  uint32_t ReadBit() { return Read(1); }

  // The next n bits (0 to 15) as a number, first bit least significant; nothing is consumed and the
  // word position does not move.
  uint32_t Peek(uint32_t n) const {
    const uint32_t mask = (1u << n) - 1;
    if (count >= n) return bits & mask;
    return (bits | (Fetch() << count)) & mask;
  }

  // Consumes n bits (0 to 31), typically after a Peek.
  void Skip(uint32_t n) {
    if (count >= n) {
      bits >>= n;
      count -= n;
      return;
    }
    const uint32_t w = Fetch();
    word += 4;
    bits = w >> (n - count);
    count += 32 - n;
  }

  // Offset of the first word never loaded.
  size_t WordPosition() const { return word; }
};

}  // namespace zelk
