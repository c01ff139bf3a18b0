// The coding list walk of the coefficient and residue coders, on the writing side: the reader's
// walk, with each bit taken from the magnitudes instead of the stream. It allocates nothing, so
// it serves both the residue plans of the candidate search and the writing of the chosen blocks.
#pragma once
#include <cstdint>

#include "sdk/decode/video/dct_list.h"

namespace zelk::enc::significance_detail {

using dct_detail::CodingList;

// The groups of four an entry still stands for, by mode (groups start at multiples of 4).
inline constexpr uint8_t kQuadSpan[] = {5, 4, 1};

// Magnitudes in coded order and the OR of each group of four of them: a group holds a value of
// at least the mask (a power of two) exactly when the OR of its fours does.
struct Magnitudes {
  uint16_t value[64];
  uint16_t quadOr[16];

  void SummariseQuads() {
    for (int q = 0; q < 16; ++q) {
      quadOr[q] = static_cast<uint16_t>(value[4 * q] | value[4 * q + 1] | value[4 * q + 2] |
                                        value[4 * q + 3]);
    }
  }
};

// The bits decided from the magnitudes at one pass's mask (a power of two) and handed to bit(b).
template <class Bit>
struct MagnitudeCoder {
  const Magnitudes& m;
  uint32_t mask;
  Bit& bit;

  bool Significant(const dct_detail::CodingEntry& entry) const {
    if (entry.mode == dct_detail::kSingle) return m.value[entry.index] >= mask;
    uint32_t bits = 0;
    const uint32_t first = entry.index / 4u;
    for (uint32_t q = first; q < first + kQuadSpan[entry.mode]; ++q) bits |= m.quadOr[q];
    return bits >= mask;
  }
  uint32_t Closed(const dct_detail::CodingEntry* next, uint32_t n) {
    uint32_t zeros = 0;
    while (zeros < n && !Significant(next[zeros])) {
      bit(0u);
      ++zeros;
    }
    return zeros;
  }
  void Open() { bit(1u); }
  bool Opens(const dct_detail::CodingEntry& entry) {
    const bool significant = Significant(entry);
    bit(significant ? 1u : 0u);
    return significant;
  }
  bool Waits(uint8_t v) {
    const bool waits = m.value[v] < mask;
    bit(waits ? 1u : 0u);
    return waits;
  }
};

// One pass at `mask` (a power of two). bit(b) takes every list bit in stream order; newValue(i)
// is called where index i becomes significant and returns false to stop at once (the pass then
// returns false too).
template <class Bit, class NewValue>
bool WalkPass(CodingList& list, const Magnitudes& m, uint32_t mask, Bit& bit, NewValue& newValue) {
  MagnitudeCoder<Bit> coder{m, mask, bit};
  return dct_detail::WalkCodingPass(list, coder, newValue);
}

}  // namespace zelk::enc::significance_detail
