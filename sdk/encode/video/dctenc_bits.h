// Coefficient and residue coding on the encoder's side, without allocation: exact bit counts for
// the candidate search and the writing of the chosen blocks (WriteDctCoeffs and WriteResidue add
// their argument checks and counts to these).
#pragma once
#include <cstdint>

#include "sdk/encode/bitwriter.h"

namespace zelk::enc {

// Bits of block positions 1 to 63 (the pass count field included). Magnitudes up to 32767.
uint32_t DctCoeffBits(const int16_t block[64]);
void PutDctCoeffs(VideoBitWriter& writer, const int16_t block[64]);

// A residue block's updates in the order the reader makes them. The reader stops after limit + 1
// updates and a limit has 7 bits, so only the first 128 can matter; and as the bits after the
// last update only cost, a cut is never made later than that.
struct ResidueUpdate {
  uint16_t bitsAfter;  // stream length (from the 3-bit pass field on) right after this update
  uint8_t position;    // block position, row * 8 + column
  int8_t value;        // the position's residue once the update is made
};

struct ResiduePlan {
  static constexpr uint32_t kMaxUpdates = 128;
  ResidueUpdate updates[kMaxUpdates];
  uint32_t recorded = 0;   // min(needed, kMaxUpdates)
  uint32_t needed = 0;     // updates of the whole block
  uint32_t emptyBits = 0;  // length of the coding of a residue of zeros (needed = 0)
};

// residue in block order.
void PlanResidue(const int8_t residue[64], ResiduePlan& plan);
// The bits the reader takes with this limit (it stops after update limit + 1).
void PutResidue(VideoBitWriter& writer, const int8_t residue[64], uint32_t limit);

}  // namespace zelk::enc
