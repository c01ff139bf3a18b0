// Quantisation of forward transform outputs to the coefficients the decoder dequantises with
// IntraQuant / InterQuant, and the limits the coefficient streams put on them.
#pragma once
#include <array>
#include <cstdint>

#include "platform/nuvcpu.h"
#include "sdk/decode/video/quant.h"
#include "sdk/encode/video/dctenc_fdct.h"

namespace zelk::enc {

// What one coefficient of each position stands for in forward transform output units, and its
// reciprocal, for one quantiser index.
struct QuantScale {
  std::array<float, 64> step;
  std::array<float, 64> reciprocal;
};
using QuantScales = std::array<QuantScale, 16>;

namespace quant_enc_detail {

constexpr QuantScales BuildScales(const QuantTables& tables) {
  QuantScales out{};
  for (int q = 0; q < 16; ++q) {
    for (int pos = 0; pos < 64; ++pos) {
      // The decoder's passes have the gain sqrt(8) / a(i) each and end with >> 8, so the
      // dequantised x T >> 11 is T / (65536 a(r) a(c)) orthonormal units per coefficient.
      const double step =
          tables[q][pos] /
          (quant_detail::BasisScale(pos / 8) * quant_detail::BasisScale(pos % 8) * 65536.0) *
          (1 << kForwardFractionBits);
      out[q].step[pos] = static_cast<float>(step);
      out[q].reciprocal[pos] = static_cast<float>(1.0 / step);
    }
  }
  return out;
}

}  // namespace quant_enc_detail

inline constexpr QuantScales kIntraScales = quant_enc_detail::BuildScales(IntraQuant);
inline constexpr QuantScales kInterScales = quant_enc_detail::BuildScales(InterQuant);

// The DC values the bundles can start a chunk with: 11 bits for intra, 10 bits and a sign for
// inter. Any block's DC may open a chunk, so every DC stays inside these.
inline constexpr int32_t kIntraDcMin = 0, kIntraDcMax = 2047;
inline constexpr int32_t kInterDcMin = -1023, kInterDcMax = 1023;

// How far a magnitude is rounded up before truncation: 0.5 is rounding to nearest; smaller values
// widen the zero bin and pull levels down, trading a little distortion for fewer bits.
struct Rounding {
  float dc;
  float ac;
};

// Squared pixel units per squared forward output unit.
inline constexpr float kErrorUnit =
    1.0f / ((1 << kForwardFractionBits) * (1 << kForwardFractionBits));

// One block's forward transform made ready for quantising at every index: the AC magnitudes as
// floats and their signs, the DC apart (it has a rounding and limits of its own).
struct QuantInput {
  Rounding rounding;
  int32_t dcMin, dcMax;
  alignas(16) float magnitude[64];   // 0 at the DC
  alignas(16) int32_t negative[64];  // all ones where the output is negative
  int32_t dc;
};

// Fills the block part of `in` from a forward transform; the rules stay.
void SetForward(const int32_t f[64], QuantInput& in);

namespace quant_enc_detail {

// The DC level and its squared error.
inline float QuantiseDc(const QuantInput& in, const QuantScale& scale, int16_t& level) {
  const float magnitude = static_cast<float>(in.dc < 0 ? -in.dc : in.dc);
  int32_t dc = static_cast<int32_t>(magnitude * scale.reciprocal[0] + in.rounding.dc);
  if (in.dc < 0) dc = -dc;
  dc = dc < in.dcMin ? in.dcMin : (dc > in.dcMax ? in.dcMax : dc);
  level = static_cast<int16_t>(dc);
  const float e = static_cast<float>(in.dc) - static_cast<float>(dc) * scale.step[0];
  return e * e;
}

// The AC error is summed in eight lanes (bit 2 and bits 0-1 of the position), folded as
// (0 + 4, ...) then ((0 + 1) + (2 + 3)), and the DC's added last, so the vector kernel gives the
// scalar one's result to the last bit.
float QuantiseScalar(const QuantInput& in, const QuantScale& scale, int16_t levels[64]);
#if defined(__SSE2__)
float QuantiseSse2(const QuantInput& in, const QuantScale& scale, int16_t levels[64]);
#endif

}  // namespace quant_enc_detail

// levels[pos] = sign(f) floor(|f| / step + rounding), the DC clamped to [dcMin, dcMax] and AC
// levels to the 15 bits the coefficient passes can carry. Returns the squared error this leaves
// in the transform domain, in squared pixel units: the orthonormal transform keeps it, up to the
// rounding of the decoder's integer passes.
inline float Quantise(const QuantInput& in, const QuantScale& scale, int16_t levels[64]) {
#if defined(__SSE2__)
  if (NuvCpuFeatures() & NUV_CPU_SSE2) return quant_enc_detail::QuantiseSse2(in, scale, levels);
#endif
  return quant_enc_detail::QuantiseScalar(in, scale, levels);
}

}  // namespace zelk::enc
