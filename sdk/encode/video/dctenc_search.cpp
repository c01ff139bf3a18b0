#include "sdk/encode/video/dctenc_search.h"

#include <cmath>

namespace zelk::enc {
namespace {

// The index whose scale is nearest 2.5 sqrt(lambda), where blocks of synthetic pictures mostly
// found their cheapest: searching outwards from it meets a good cost early, and every index
// whose error alone costs more than that needs no bit count.
uint32_t LikelyQuant(double lambda, uint32_t quantMin, uint32_t quantMax) {
  const double scale = 2.5 * std::sqrt(lambda);
  uint32_t q = quantMin;
  while (q < quantMax && quant_detail::kScale[q + 1] <= scale) ++q;
  if (q < quantMax && quant_detail::kScale[q + 1] / scale < scale / quant_detail::kScale[q]) ++q;
  return q;
}

}  // namespace

void ChooseQuantEstimated(const TransformTarget& target, double lambda, uint32_t quantMin,
                          uint32_t quantMax, QuantChoice& best) {
  best.cost = 1e300;
  QuantChoice trial;
  const int start = static_cast<int>(LikelyQuant(lambda, quantMin, quantMax));
  const int count = static_cast<int>(quantMax - quantMin) + 1;
  // start, start + 1, start - 1, start + 2, ... inside the range.
  for (int step = 0, done = 0; done < count; ++step) {
    const int q = start + (step % 2 == 0 ? step / 2 : -(step + 1) / 2);
    if (q < static_cast<int>(quantMin) || q > static_cast<int>(quantMax)) continue;
    ++done;
    const float error = Quantise(target.input, (*target.scales)[q], trial.levels);
    trial.distortion = static_cast<uint32_t>(error * target.errorWeight + 0.5f) + target.baseError;
    if (trial.distortion > best.cost) continue;
    trial.quant = static_cast<uint32_t>(q);
    trial.bits = DctCoeffBits(trial.levels) + 4;
    trial.cost = trial.distortion + lambda * trial.bits;
    // Of equal costs the lowest index, whatever the order of the search.
    if (trial.cost < best.cost || (trial.cost == best.cost && trial.quant < best.quant)) {
      std::memcpy(&best, &trial, sizeof best);
    }
  }
}

}  // namespace zelk::enc
