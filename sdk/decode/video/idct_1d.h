// The 1-D inverse transform shared by the scalar and the vector kernels. V is a lane type with
// wrapping 32-bit +, -, multiplication by a constant (Mul) and an arithmetic shift (Sar<n>).
#pragma once
#include <cstdint>

namespace zelk::idct_detail {

template <class V>
inline void Idct1D(const V x[8], V y[8]) {
  const V a0 = x[0] + x[4];
  const V a1 = x[0] - x[4];
  const V a2 = x[2] + x[6];
  const V a3 = Sar<11>(Mul(x[2] - x[6], 2896));
  const V a4 = x[5] + x[3];
  const V a5 = x[5] - x[3];
  const V a6 = x[1] + x[7];
  const V a7 = x[1] - x[7];

  const V b0 = a4 + a6;
  const V b1 = Sar<11>(Mul(a5 + a7, 3784));
  const V b2 = Sar<11>(Mul(a5, -5352)) - b0 + b1;
  const V b3 = Sar<11>(Mul(a6 - a4, 2896)) - b2;
  const V b4 = Sar<11>(Mul(a7, 2217)) - b1 + b3;

  const V even0 = a0 + a2;
  const V even1 = a1 + a3 - a2;
  const V even2 = a1 - a3 + a2;
  const V even3 = a0 - a2;
  y[0] = even0 + b0;
  y[7] = even0 - b0;
  y[1] = even1 + b2;
  y[6] = even1 - b2;
  y[2] = even2 + b3;
  y[5] = even2 - b3;
  y[4] = even3 + b4;
  y[3] = even3 - b4;
}

}  // namespace zelk::idct_detail
