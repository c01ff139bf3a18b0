#include "sdk/encode/video/dctenc_search.h"

namespace zelk::enc {

void ChooseQuantEstimated(const TransformTarget& target, double lambda, uint32_t quantMin,
                          uint32_t quantMax, QuantChoice& best) {
  best.cost = 1e300;
  QuantChoice trial;
  for (uint32_t q = quantMin; q <= quantMax; ++q) {
    const float error = Quantise(target.forward, (*target.scales)[q], target.rounding, target.dcMin,
                                 target.dcMax, trial.levels);
    trial.quant = q;
    trial.bits = DctCoeffBits(trial.levels) + 4;
    trial.distortion = static_cast<uint32_t>(error * target.errorWeight + 0.5f) + target.baseError;
    trial.cost = trial.distortion + lambda * trial.bits;
    if (trial.cost < best.cost) std::memcpy(&best, &trial, sizeof best);
  }
}

}  // namespace zelk::enc
