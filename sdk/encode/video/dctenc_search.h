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

// Quantises at index q and measures the result: measure(levels, q) returns the squared error of
// the decoder's pixels.
template <class Measure>
void EvaluateQuant(const TransformTarget& target, uint32_t q, double lambda, Measure& measure,
                   QuantChoice& out) {
  Quantise(target.forward, (*target.reciprocal)[q].data(), target.rounding, target.dcMin,
           target.dcMax, out.levels);
  out.quant = q;
  out.bits = DctCoeffBits(out.levels) + 4;
  out.distortion = measure(out.levels, q);
  out.cost = out.distortion + lambda * out.bits;
}

// The cheapest index in [quantMin, quantMax]; the lowest of equal costs.
template <class Measure>
void ChooseQuant(const TransformTarget& target, double lambda, uint32_t quantMin, uint32_t quantMax,
                 Measure&& measure, QuantChoice& best) {
  EvaluateQuant(target, quantMin, lambda, measure, best);
  QuantChoice trial;
  for (uint32_t q = quantMin + 1; q <= quantMax; ++q) {
    EvaluateQuant(target, q, lambda, measure, trial);
    if (trial.cost < best.cost) std::memcpy(&best, &trial, sizeof best);
  }
}

}  // namespace zelk::enc
