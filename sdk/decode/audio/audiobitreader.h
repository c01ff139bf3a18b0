// The reader of one audio block: little-endian 32-bit words, bits taken from the low end first.
// A word is loaded only when a read needs it, so the words a block has taken are exactly the
// ones it used; the next block starts at the word after them.
#pragma once
#include <cstdint>

namespace zelk {

struct AudioBitReader {
  uint64_t bits;        // not yet consumed bits, aligned to bit 0
  uint32_t count;       // valid bits in `bits`
  const uint8_t* next;  // the next word to load
};

// A local copy of the reader for a run of reads. A word is there only when all four of its
// bytes lie before `end`: a damaged packet whose length is not a multiple of 4 loses its partial
// last word instead of having it read past its end.
class AudioBitSource {
 public:
  AudioBitSource(const AudioBitReader& reader, const uint8_t* end)
      : bits_(reader.bits), count_(reader.count), next_(reader.next), end_(end) {}

  // n ≤ 29 bits into value; false, with the state unchanged, when a word is needed but missing.
  bool Read(uint32_t n, uint32_t& value) {
    if (count_ < n) {
      if (end_ - next_ < 4) return false;
      const uint64_t word = uint64_t(next_[0]) | uint64_t(next_[1]) << 8 |
                            uint64_t(next_[2]) << 16 | uint64_t(next_[3]) << 24;
      bits_ |= word << count_;
      count_ += 32;
      next_ += 4;
    }
    value = uint32_t(bits_) & ((1u << n) - 1);
    bits_ >>= n;
    count_ -= n;
    return true;
  }

  // A width-bit magnitude, then its sign bit only when it is not 0 (negative is 0 for a zero).
  // With both already buffered this takes no branch on the value.
  bool ReadMagnitude(uint32_t width, uint32_t& magnitude, uint32_t& negative) {
    if (count_ > width) {
      magnitude = uint32_t(bits_) & ((1u << width) - 1);
      const uint32_t hasSign = magnitude != 0;
      negative = uint32_t(bits_ >> width) & hasSign;
      bits_ >>= width + hasSign;
      count_ -= width + hasSign;
      return true;
    }
    if (!Read(width, magnitude)) return false;
    negative = 0;
    return magnitude == 0 || Read(1, negative);
  }

  void Store(AudioBitReader& reader) const { reader = {bits_, count_, next_}; }

 private:
  uint64_t bits_;
  uint32_t count_;
  const uint8_t* next_;
  const uint8_t* end_;
};

}  // namespace zelk
