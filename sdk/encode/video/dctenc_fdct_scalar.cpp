/*
 * Computes the 8x8 forward DCT by rows, then columns, as rounded sums of basis products.
 */
#include "sdk/encode/video/dctenc_fdct.h"
#include "sdk/encode/video/dctenc_fdct_table.h"

namespace zelk::enc::fdct_detail {

void ForwardDctScalar(const int16_t in[64], int32_t out[64]) {
  int16_t rows[64];  // the row pass, kForwardFractionBits fraction bits
  for (int r = 0; r < 8; ++r) {
    for (int k = 0; k < 8; ++k) {
      int32_t sum = 1 << (kRowShift - 1);
      for (int n = 0; n < 8; ++n) sum += kBasis[k][n] * in[r * 8 + n];
      // Inputs within 255 fit: a flat row of 255 gives 23634424 >> 11 = 11540.
      rows[r * 8 + k] = static_cast<int16_t>(sum >> kRowShift);
    }
  }
  for (int c = 0; c < 8; ++c) {
    for (int k = 0; k < 8; ++k) {
      int32_t sum = 1 << (kColumnShift - 1);
      for (int n = 0; n < 8; ++n) sum += kBasis[k][n] * rows[n * 8 + c];
      // Drops the basis's 15 fraction bits; the rows' 4 remain.
      out[k * 8 + c] = sum >> kColumnShift;
    }
  }
}

}  // namespace zelk::enc::fdct_detail
