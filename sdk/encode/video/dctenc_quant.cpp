/*
 * Splits a forward transform into magnitudes and signs once, so QuantiseScalar can run on the same
 * input for one scale after another.
 */
#include "sdk/encode/video/dctenc_quant.h"

#include <algorithm>

namespace zelk::enc {

void SetForward(const int32_t f[64], QuantInput& in) {
  for (int pos = 0; pos < 64; ++pos) {
    in.magnitude[pos] = static_cast<float>(f[pos] < 0 ? -f[pos] : f[pos]);
    in.negative[pos] = f[pos] < 0 ? -1 : 0;
  }
  // With rounding.ac below 1 the zeroed DC gets level 0 and adds no error in the AC loop.
  in.magnitude[0] = 0;
  in.negative[0] = 0;
  in.dc = f[0];
}

namespace quant_enc_detail {

float QuantiseScalar(const QuantInput& in, const QuantScale& scale, int16_t levels[64]) {
  float error[8] = {};
  for (int pos = 0; pos < 64; ++pos) {
    // The magnitudes are positive, so truncation is the floor.
    const int32_t level =
        std::min(static_cast<int32_t>(in.magnitude[pos] * scale.reciprocal[pos] + in.rounding.ac),
                 int32_t{32767});
    levels[pos] = static_cast<int16_t>(in.negative[pos] ? -level : level);
    const float e = in.magnitude[pos] - static_cast<float>(level) * scale.step[pos];
    // The index equals pos & 7: position 13 adds to error[5], which later folds into lane[1].
    error[(pos & 4) | (pos & 3)] += e * e;
  }
  float lane[4];
  for (int l = 0; l < 4; ++l) lane[l] = error[l] + error[4 + l];
  const float ac = (lane[0] + lane[1]) + (lane[2] + lane[3]);
  // QuantiseDc must follow the loop, as it overwrites levels[0].
  return (ac + QuantiseDc(in, scale, levels[0])) * kErrorUnit;
}

}  // namespace quant_enc_detail
}  // namespace zelk::enc
