/*
 * Portable kernel that gathers each 2x2 square in raster order, then reorders the results into
 * coding order through kGroupSquare.
 */
#include "sdk/encode/video/dctenc_quads.h"

#include <initializer_list>

namespace zelk::enc::quads_detail {

void SummariseQuadsScalar(const int16_t block[64], QuadLevels& out) {
  uint32_t bits[16], nonzero[16];
  for (uint32_t square = 0; square < 16; ++square) {
    // Square 5 (row 1, column 1) starts at 16 + 2 = 18 and covers 18, 19, 26 and 27.
    const uint32_t first = (square / 4) * 16 + (square % 4) * 2;
    bits[square] = 0;
    nonzero[square] = 0;
    for (const uint32_t pos : {first, first + 1, first + 8, first + 9}) {
      const int32_t v = pos == 0 ? 0 : block[pos];
      const uint32_t m = static_cast<uint32_t>(v < 0 ? -v : v);
      bits[square] |= m;
      nonzero[square] += m != 0;
    }
  }
  for (uint32_t q = 0; q < 16; ++q) {
    out.bits[q] = bits[kGroupSquare[q]];
    out.nonzero[q] = nonzero[kGroupSquare[q]];
  }
}

}  // namespace zelk::enc::quads_detail
