// The coding list walk of the coefficient and residue coders, on the writing side: it walks the
// same list as the reader and takes each bit from the magnitudes instead of the stream. It
// allocates nothing, so it serves both the residue plans of the candidate search and the writing
// of the chosen blocks.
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

// One pass at `mask` (a power of two). bit(b) takes every list bit in stream order; newValue(i)
// is called where index i becomes significant and returns false to stop at once (the pass then
// returns false too).
template <class Bit, class NewValue>
bool WalkPass(CodingList& list, const Magnitudes& m, uint32_t mask, Bit& bit, NewValue& newValue) {
  using namespace dct_detail;
  auto codeValue = [&](uint8_t v) {
    if (m.value[v] < mask) {
      bit(1u);
      list.PushFront(v, kSingle);
      return true;
    }
    bit(0u);
    return newValue(v);
  };
  auto codeFour = [&](uint8_t first) {
    for (uint8_t v = first; v < first + 4; ++v) {
      if (!codeValue(v)) return false;
    }
    return true;
  };
  auto open = [&](const CodingEntry& entry) {
    if (entry.mode == kSingle) return m.value[entry.index] >= mask;
    uint32_t bits = 0;
    const uint32_t first = entry.index / 4u;
    for (uint32_t q = first; q < first + kQuadSpan[entry.mode]; ++q) bits |= m.quadOr[q];
    return bits >= mask;
  };

  for (uint32_t e = list.head; e < list.tail; ++e) {
    for (;;) {
      CodingEntry& entry = list.entries[e];
      if (entry.mode == kRemoved) break;
      const bool significant = open(entry);
      bit(significant ? 1u : 0u);
      if (!significant) break;
      const uint8_t i = entry.index;
      if (entry.mode == kGroupOfTwenty) {
        entry = {static_cast<uint8_t>(i + 4), kGroupOfSixteen};
        if (!codeFour(i)) return false;
        continue;
      }
      if (entry.mode == kGroupOfSixteen) {
        entry.mode = kGroupOfFour;
        for (uint8_t step = 4; step <= 12; step += 4) {
          list.Append(static_cast<uint8_t>(i + step), kGroupOfFour);
        }
        continue;
      }
      const bool groupOfFour = entry.mode == kGroupOfFour;
      entry.mode = kRemoved;
      if (!(groupOfFour ? codeFour(i) : newValue(i))) return false;
      break;
    }
  }
  return true;
}

}  // namespace zelk::enc::significance_detail
