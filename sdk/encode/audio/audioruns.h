// The run coding of a transform's integer coefficients 2 … n−1 with the fewest bits. A run is a
// plain run of 8 coefficients (1 header bit) or one of the sixteen longer run codes (5 header
// bits), then a 4-bit width w and, when w ≠ 0, each magnitude in w bits with a sign bit after
// every one that is not 0. The cheapest split trades the header bits against the width that the
// run's largest magnitude forces on all its coefficients.
#pragma once
#include <array>
#include <cstdint>

#include "sdk/encode/audio/audiobitwriter.h"

namespace zelk::enc {

// The largest transform (4096 coefficients) in units of 8.
inline constexpr uint32_t kAudioMaxRunUnits = 512;

class AudioRunCoder {
 public:
  // Chooses the runs for values[2 … n−1] (magnitudes below 32768, n ≤ 4096) and writes them.
  // Returns the bits written.
  uint32_t Put(AudioBitWriter& writer, const int32_t* values, uint32_t n);

 private:
  // Per unit of 8 coefficients: the bit width of its largest magnitude, its nonzero count.
  std::array<uint8_t, kAudioMaxRunUnits> width_;
  std::array<uint8_t, kAudioMaxRunUnits> nonzero_;
  // The cheapest cost from each unit to the end, and the run code that starts it (−1: plain).
  std::array<uint32_t, kAudioMaxRunUnits + 1> cost_;
  std::array<int8_t, kAudioMaxRunUnits> code_;
};

}  // namespace zelk::enc
