// The quantiser choice of a transform block: for each quantiser index tried, quantise the forward
// transform, count the coefficient bits exactly and measure the decoder's reconstruction; keep the
// index of least distortion + lambda x bits.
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

// The index whose step suits lambda, the start of the search.
uint32_t StartingQuant(double lambda, uint32_t quantMin, uint32_t quantMax);

// Quantises at index q and measures the result: measure(levels, q) returns the squared error of
// the decoder's pixels. extraBits (the DC value and the rest of the block) enter the cost.
template <class Measure>
void EvaluateQuant(const TransformTarget& target, uint32_t q, double lambda, uint32_t extraBits,
                   Measure& measure, QuantChoice& out) {
  Quantise(target.forward, (*target.reciprocal)[q].data(), target.rounding, target.dcMin,
           target.dcMax, out.levels);
  out.quant = q;
  out.bits = DctCoeffBits(out.levels) + 4;
  out.distortion = measure(out.levels, q);
  out.cost = out.distortion + lambda * (out.bits + extraBits);
}

// Walks from StartingQuant towards cheaper indices inside [quantMin, quantMax] while the cost
// falls; best holds the cheapest index met.
template <class Measure>
void ChooseQuant(const TransformTarget& target, double lambda, uint32_t quantMin, uint32_t quantMax,
                 uint32_t extraBits, Measure&& measure, QuantChoice& best) {
  const uint32_t start = StartingQuant(lambda, quantMin, quantMax);
  EvaluateQuant(target, start, lambda, extraBits, measure, best);
  QuantChoice trial;
  // Try one step each way; go on in a direction only while each step is cheaper.
  for (const int step : {1, -1}) {
    for (int q = static_cast<int>(start) + step;
         q >= static_cast<int>(quantMin) && q <= static_cast<int>(quantMax); q += step) {
      EvaluateQuant(target, static_cast<uint32_t>(q), lambda, extraBits, measure, trial);
      if (trial.cost >= best.cost) break;
      std::memcpy(&best, &trial, sizeof best);
    }
    if (best.quant != start) break;  // the cost fell upwards: no need to look down
  }
}

}  // namespace zelk::enc
