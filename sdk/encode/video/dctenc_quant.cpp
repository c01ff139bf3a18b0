#include "sdk/encode/video/dctenc_quant.h"

#include <algorithm>
#include <cmath>

namespace zelk::enc {

void Quantise(const int32_t f[64], const float reciprocal[64], Rounding rounding, int32_t dcMin,
              int32_t dcMax, int16_t levels[64]) {
  for (int pos = 0; pos < 64; ++pos) {
    const float scaled = static_cast<float>(f[pos]) * reciprocal[pos];
    const float magnitude = std::floor(std::fabs(scaled) + (pos == 0 ? rounding.dc : rounding.ac));
    const int32_t level = static_cast<int32_t>(std::min(magnitude, 32767.0f));
    levels[pos] = static_cast<int16_t>(scaled < 0 ? -level : level);
  }
  levels[0] = static_cast<int16_t>(std::clamp<int32_t>(levels[0], dcMin, dcMax));
}

}  // namespace zelk::enc
