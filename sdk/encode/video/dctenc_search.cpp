#include "sdk/encode/video/dctenc_search.h"

#include <algorithm>
#include <cmath>

namespace zelk::enc {

uint32_t StartingQuant(double lambda, uint32_t quantMin, uint32_t quantMax) {
  // At high rates a uniform quantiser of step D has dD/dR near 0.13 D^2 per bit; the steps of a
  // typical position are about 1.5 x the index's scale.
  const double scale = std::sqrt(std::max(lambda, 0.0) / 0.13) / 1.5;
  uint32_t best = quantMin;
  double bestGap = 1e30;
  for (uint32_t q = quantMin; q <= quantMax; ++q) {
    const double gap = std::fabs(std::log(quant_detail::kScale[q] / std::max(scale, 1e-3)));
    if (gap < bestGap) {
      bestGap = gap;
      best = q;
    }
  }
  return best;
}

}  // namespace zelk::enc
