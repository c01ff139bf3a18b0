// The basis of the orthonormal 8-point DCT in 1.15 fixed point, shared by the scalar and the
// vector forward transform so that both compute the same integers.
#pragma once
#include <array>
#include <cstdint>
#include <numbers>

#include "sdk/decode/video/quant.h"

namespace zelk::enc::fdct_detail {

// Fraction bits dropped after the row pass (keeping kForwardFractionBits) and after the column
// pass.
inline constexpr int kRowShift = 11;
inline constexpr int kColumnShift = 15;

// cos(m * pi / 16) for any m >= 0, folded into the range the series is exact in.
constexpr double CosSixteenth(int m) {
  m %= 32;
  if (m > 16) m = 32 - m;
  if (m > 8) return -quant_detail::Cos((16 - m) * std::numbers::pi / 16);
  return quant_detail::Cos(m * std::numbers::pi / 16);
}

// kBasis[k][n] = c(k) cos((2n + 1) k pi / 16) x 2^15, c(0) = sqrt(1/8), c(k) = 1/2.
constexpr std::array<std::array<int16_t, 8>, 8> BuildBasis() {
  std::array<std::array<int16_t, 8>, 8> basis{};
  for (int k = 0; k < 8; ++k) {
    const double scale = k == 0 ? 0.5 / std::numbers::sqrt2 : 0.5;
    for (int n = 0; n < 8; ++n) {
      const double v = scale * CosSixteenth((2 * n + 1) * k) * 32768.0;
      basis[k][n] = static_cast<int16_t>(v < 0 ? v - 0.5 : v + 0.5);
    }
  }
  return basis;
}

inline constexpr auto kBasis = BuildBasis();

}  // namespace zelk::enc::fdct_detail
