#include "sdk/encode/video/dctenc_quant.h"

#include <algorithm>

namespace zelk::enc {

void Quantise(const int32_t f[64], const float reciprocal[64], Rounding rounding, int32_t dcMin,
              int32_t dcMax, int16_t levels[64]) {
  // The magnitudes are positive, so truncation is the floor.
  for (int pos = 0; pos < 64; ++pos) {
    const int32_t magnitude = f[pos] < 0 ? -f[pos] : f[pos];
    const float scaled = static_cast<float>(magnitude) * reciprocal[pos] + rounding.ac;
    const int32_t level = std::min(static_cast<int32_t>(scaled), int32_t{32767});
    levels[pos] = static_cast<int16_t>(f[pos] < 0 ? -level : level);
  }
  const int32_t dcMagnitude = f[0] < 0 ? -f[0] : f[0];
  const int32_t dc =
      static_cast<int32_t>(static_cast<float>(dcMagnitude) * reciprocal[0] + rounding.dc);
  levels[0] = static_cast<int16_t>(std::clamp(f[0] < 0 ? -dc : dc, dcMin, dcMax));
}

}  // namespace zelk::enc
