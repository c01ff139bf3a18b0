#include "sdk/encode/video/dctenc_quant.h"

#include <algorithm>

namespace zelk::enc::quant_enc_detail {

float QuantiseScalar(const int32_t f[64], const QuantScale& scale, Rounding rounding, int32_t dcMin,
                     int32_t dcMax, int16_t levels[64]) {
  float error[4] = {};
  for (int pos = 0; pos < 64; ++pos) {
    // The magnitudes are positive, so truncation is the floor.
    const float magnitude = static_cast<float>(f[pos] < 0 ? -f[pos] : f[pos]);
    const float bias = pos == 0 ? rounding.dc : rounding.ac;
    int32_t level =
        std::min(static_cast<int32_t>(magnitude * scale.reciprocal[pos] + bias), int32_t{32767});
    if (f[pos] < 0) level = -level;
    if (pos == 0) level = std::clamp(level, dcMin, dcMax);
    levels[pos] = static_cast<int16_t>(level);
    const float e = static_cast<float>(f[pos]) - static_cast<float>(level) * scale.step[pos];
    error[pos & 3] += e * e;
  }
  return ((error[0] + error[1]) + (error[2] + error[3])) * kErrorUnit;
}

}  // namespace zelk::enc::quant_enc_detail
