/*
 * Guards and counts around the coders in dctenc_bits, which produce the bits.
 */
#include "sdk/encode/video/coeffwriter.h"

#include <bit>

#include "sdk/encode/video/dctenc_bits.h"

namespace zelk::enc {

bool WriteDctCoeffs(VideoBitWriter& writer, const int16_t block[64]) {
  for (int k = 1; k < 64; ++k) {
    // Its magnitude needs 16 passes, one more than the 4-bit pass count holds; checked before
    // anything is written.
    if (block[k] == -32768) return false;
  }
  PutDctCoeffs(writer, block);
  return true;
}

uint32_t WriteResidue(VideoBitWriter& writer, const int8_t residue[64], uint32_t limit) {
  uint32_t needed = 0;  // one update per significant value and per further 1 bit
  for (int k = 0; k < 64; ++k) {
    const int32_t v = residue[k];
    // -5 has magnitude 101 in binary: 2 updates.
    needed += static_cast<uint32_t>(std::popcount(static_cast<uint32_t>(v < 0 ? -v : v)));
  }
  PutResidue(writer, residue, limit);
  return needed;
}

}  // namespace zelk::enc
