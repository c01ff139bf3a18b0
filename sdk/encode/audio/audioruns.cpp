#include "sdk/encode/audio/audioruns.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "sdk/decode/audio/audiotables.h"

namespace zelk::enc {

namespace {

constexpr uint32_t kPlainHeaderBits = 1;
constexpr uint32_t kCodedHeaderBits = 5;
constexpr uint32_t kWidthBits = 4;

// Run lengths in units of 8 for option o: 0 is the plain run, 1 + c the run code c. Both grow
// with o, so a run of option o + 1 reaches at least as far as one of option o.
constexpr uint32_t kOptionCount = 17;
constexpr uint32_t OptionUnits(uint32_t option) {
  return option == 0 ? 1 : AudioRunLengths[option - 1];
}

}  // namespace

uint32_t AudioRunCoder::Put(AudioBitWriter& writer, const int32_t* values, uint32_t n) {
  const uint32_t units = (n - 2 + 7) / 8;
  auto unitCount = [n](uint32_t u) { return std::min(8u, n - 2 - 8 * u); };
  for (uint32_t u = 0; u < units; ++u) {
    uint32_t largest = 0, nonzero = 0;
    for (uint32_t i = 2 + 8 * u, e = i + unitCount(u); i < e; ++i) {
      const uint32_t magnitude = uint32_t(std::abs(values[i]));
      largest = std::max(largest, magnitude);
      nonzero += magnitude != 0;
    }
    width_[u] = uint8_t(std::bit_width(largest));
    nonzero_[u] = uint8_t(nonzero);
  }

  // From the end backwards: the cheapest way to code units a … end is one run from a followed by
  // the cheapest way on from where it stops.
  cost_[units] = 0;
  for (uint32_t a = units; a-- > 0;) {
    uint32_t best = UINT32_MAX;
    int8_t bestCode = -1;
    uint32_t reached = a, width = 0, count = 0, nonzero = 0;
    for (uint32_t option = 0; option < kOptionCount; ++option) {
      const uint32_t end = std::min(a + OptionUnits(option), units);
      for (; reached < end; ++reached) {
        width = std::max<uint32_t>(width, width_[reached]);
        count += unitCount(reached);
        nonzero += nonzero_[reached];
      }
      const uint32_t header = option == 0 ? kPlainHeaderBits : kCodedHeaderBits;
      const uint32_t bits =
          header + kWidthBits + (width != 0 ? width * count + nonzero : 0) + cost_[end];
      if (bits < best) {
        best = bits;
        bestCode = int8_t(int(option) - 1);
      }
      if (end == units) break;
    }
    cost_[a] = best;
    code_[a] = bestCode;
  }

  for (uint32_t a = 0; a < units;) {
    const int code = code_[a];
    const uint32_t end = std::min(a + OptionUnits(uint32_t(code + 1)), units);
    uint32_t width = 0, count = 0;
    for (uint32_t u = a; u < end; ++u) {
      width = std::max<uint32_t>(width, width_[u]);
      count += unitCount(u);
    }
    PutAudioRun(writer, code, width, values + 2 + 8 * a, count);
    a = end;
  }
  return cost_[0];
}

}  // namespace zelk::enc
