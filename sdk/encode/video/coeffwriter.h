// Writers for the AC coefficients of transform blocks and for residue blocks, producing the bits
// that ZelkReadDctCoeffs and ZelkReadResidue read back.
#pragma once
#include <cstdint>

#include "sdk/encode/bitwriter.h"

namespace zelk::enc {

// Codes block positions 1 to 63 (position 0, the DC value, travels in a bundle). A magnitude of
// 32768 cannot be coded: returns false and writes nothing when a coefficient is -32768.
bool WriteDctCoeffs(VideoBitWriter& writer, const int16_t block[64]);

// Codes a residue block given in block order (row * 8 + column). Writing stops right after the
// update that takes the number of updates past `limit`, where the reader stops too. Returns the
// number of updates the whole block needs, so a caller can tell whether `limit` cut it short.
uint32_t WriteResidue(VideoBitWriter& writer, const int8_t residue[64], uint32_t limit);

}  // namespace zelk::enc
