/*
 * The plain C++ transform kernel: it dequantises and transforms the columns into t, then
 * transforms the rows of t and narrows them to bytes. Lane supplies the operators that the shared
 * Idct1D template needs.
 */
#include <cstdint>

#include "sdk/decode/video/idct_1d.h"
#include "sdk/decode/video/idct_kernels.h"

namespace zelk::idct_detail {
namespace {

// A 32-bit signed value with wrapping arithmetic; the shift is arithmetic.
struct Lane {
  // Held unsigned so that overflow wraps; Sar casts to signed so that the shift copies the sign
  // bit.
  uint32_t v;
};

Lane operator+(Lane a, Lane b) {
  return {a.v + b.v};
}
Lane operator-(Lane a, Lane b) {
  return {a.v - b.v};
}
Lane Mul(Lane a, int32_t k) {
  return {a.v * static_cast<uint32_t>(k)};
}
template <int N>
Lane Sar(Lane a) {
  return {static_cast<uint32_t>(static_cast<int32_t>(a.v) >> N)};
}

Lane Dequantise(int16_t coefficient, int32_t factor) {
  return Sar<11>(Mul({static_cast<uint32_t>(int32_t{coefficient})}, factor));
}

}  // namespace

void IdctPixelsScalar(const int16_t block[64], const int32_t quant[64], uint8_t pixels[64]) {
  Lane t[64];
  for (int c = 0; c < 8; ++c) {
    Lane x[8];
    uint32_t acBits = 0;
    for (int r = 0; r < 8; ++r) {
      x[r] = Dequantise(block[r * 8 + c], quant[r * 8 + c]);
      if (r != 0) acBits |= x[r].v;
    }
    Lane y[8];
    // Tested after dequantising, so small coefficients that shift down to 0 also take this
    // shortcut.
    if (acBits == 0) {
      for (Lane& out : y) out = x[0];  // what the full transform gives for a lone row 0
    } else {
      Idct1D(x, y);
    }
    for (int r = 0; r < 8; ++r) t[r * 8 + c] = y[r];
  }
  for (int r = 0; r < 8; ++r) {
    Lane y[8];
    Idct1D(t + r * 8, y);
    for (int c = 0; c < 8; ++c) {
      // Adding 127 sends an exact half down: 128 gives 0, 129 gives 1. The cast keeps the low
      // byte.
      pixels[r * 8 + c] = static_cast<uint8_t>(Sar<8>(y[c] + Lane{127}).v);
    }
  }
}

}  // namespace zelk::idct_detail
