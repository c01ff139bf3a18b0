// Quantisation of forward transform outputs to the coefficients the decoder dequantises with
// IntraQuant / InterQuant, and the limits the coefficient streams put on them.
#pragma once
#include <array>
#include <cstdint>

#include "sdk/decode/video/quant.h"
#include "sdk/encode/video/dctenc_fdct.h"

namespace zelk::enc {

// Coefficient per forward output unit of each position: the decoder turns coefficient x into
// x / kReciprocal orthonormal units (times 2^kForwardFractionBits).
using ReciprocalTables = std::array<std::array<float, 64>, 16>;

namespace quant_enc_detail {

constexpr ReciprocalTables BuildReciprocals(const QuantTables& tables) {
  ReciprocalTables out{};
  for (int q = 0; q < 16; ++q) {
    for (int pos = 0; pos < 64; ++pos) {
      // The decoder's passes have the gain sqrt(8) / a(i) each and end with >> 8, so the
      // dequantised x T >> 11 is T / (65536 a(r) a(c)) orthonormal units per coefficient.
      const double perCoefficient =
          tables[q][pos] /
          (quant_detail::BasisScale(pos / 8) * quant_detail::BasisScale(pos % 8) * 65536.0) *
          (1 << kForwardFractionBits);
      out[q][pos] = static_cast<float>(1.0 / perCoefficient);
    }
  }
  return out;
}

}  // namespace quant_enc_detail

inline constexpr ReciprocalTables kIntraReciprocal = quant_enc_detail::BuildReciprocals(IntraQuant);
inline constexpr ReciprocalTables kInterReciprocal = quant_enc_detail::BuildReciprocals(InterQuant);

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

// levels[pos] = sign(f) floor(|f| x reciprocal + rounding), the DC clamped to [dcMin, dcMax] and AC
// levels to the 15 bits the coefficient passes can carry.
void Quantise(const int32_t f[64], const float reciprocal[64], Rounding rounding, int32_t dcMin,
              int32_t dcMax, int16_t levels[64]);

}  // namespace zelk::enc
