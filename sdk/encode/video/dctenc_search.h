// The quantiser choice of a transform block: for each quantiser index allowed, quantise the
// forward transform, count the coefficient bits exactly and measure the decoder's reconstruction;
// keep the index of least distortion + lambda x bits. Costs over the indices are far from convex
// (the dead zone and the bit planes make neighbours jump), so every index of the range is tried;
// the caller's range is what bounds the effort.
#pragma once
#include <cstdint>
#include <cstring>

#include "sdk/encode/video/dctenc_bits.h"
#include "sdk/encode/video/dctenc_quant.h"

namespace zelk::enc {

struct TransformTarget {
  alignas(16) int32_t forward[64];  // ForwardDct of the block's input
  const ReciprocalTables* reciprocal;
  Rounding rounding;
  int32_t dcMin, dcMax;
};

struct QuantChoice {
  alignas(16) int16_t levels[64];
  uint32_t quant = 0;
  uint32_t bits = 0;  // AC coefficient bits and the 4-bit index
  uint32_t distortion = 0;
  double cost = 0;
};

// The levels of index q and their direct bits.
inline void QuantiseAndCount(const TransformTarget& target, uint32_t q, QuantChoice& out) {
  Quantise(target.forward, (*target.reciprocal)[q].data(), target.rounding, target.dcMin,
           target.dcMax, out.levels);
  out.quant = q;
  out.bits = DctCoeffBits(out.levels) + 4;
}

// The cheapest index in [quantMin, quantMax]; the lowest of equal costs. measure(levels, q) gives
// the squared error of the decoder's pixels; an index whose bits alone cost more than the best so
// far is not reconstructed.
template <class Measure>
void ChooseQuant(const TransformTarget& target, double lambda, uint32_t quantMin, uint32_t quantMax,
                 Measure&& measure, QuantChoice& best) {
  best.cost = 1e300;
  QuantChoice trial;
  for (uint32_t q = quantMin; q <= quantMax; ++q) {
    QuantiseAndCount(target, q, trial);
    if (lambda * trial.bits >= best.cost) continue;
    trial.distortion = measure(trial.levels, q);
    trial.cost = trial.distortion + lambda * trial.bits;
    if (trial.cost < best.cost) std::memcpy(&best, &trial, sizeof best);
  }
}

}  // namespace zelk::enc
