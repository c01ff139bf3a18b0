// The quantiser choice of a transform block: for each quantiser index allowed, quantise the
// forward transform, count the coefficient bits exactly and weigh the error; keep the index of
// least distortion + lambda x bits. Costs over the indices are far from convex (the dead zone and
// the bit planes make neighbours jump), so every index of the range is tried; the caller's range
// is what bounds the effort.
#pragma once
#include <cstdint>
#include <cstring>

#include "sdk/encode/video/dctenc_bits.h"
#include "sdk/encode/video/dctenc_quant.h"

namespace zelk::enc {

struct TransformTarget {
  QuantInput input;  // the block's forward transform, and how it is rounded and limited
  const QuantScales* scales;
  float errorWeight;   // pixels each transformed sample stands for: 4 for a doubled block
  uint32_t baseError;  // what even exact samples leave: the spread inside a doubled block's squares
};

struct QuantChoice {
  alignas(16) int16_t levels[64];
  uint32_t quant = 0;
  uint32_t bits = 0;  // AC coefficient bits and the 4-bit index
  uint32_t distortion = 0;
  double cost = 0;
};

// The cheapest index by the error left in the transform domain, which the decoder's transform
// keeps up to its rounding. The lowest index of equal costs.
void ChooseQuantEstimated(const TransformTarget& target, double lambda, uint32_t quantMin,
                          uint32_t quantMax, QuantChoice& best);

// The cheapest index by the error of the decoder's pixels: measure(levels, q) reconstructs and
// returns it. An index whose bits alone cost more than the best so far is not reconstructed.
template <class Measure>
void ChooseQuantExact(const TransformTarget& target, double lambda, uint32_t quantMin,
                      uint32_t quantMax, Measure& measure, QuantChoice& best) {
  best.cost = 1e300;
  QuantChoice trial;
  for (uint32_t q = quantMin; q <= quantMax; ++q) {
    Quantise(target.input, (*target.scales)[q], trial.levels);
    trial.quant = q;
    trial.bits = DctCoeffBits(trial.levels) + 4;
    if (lambda * trial.bits >= best.cost) continue;
    trial.distortion = measure(trial.levels, q);
    trial.cost = trial.distortion + lambda * trial.bits;
    if (trial.cost < best.cost) std::memcpy(&best, &trial, sizeof best);
  }
}

}  // namespace zelk::enc
