// Small integer residues added to a motion-compensated block.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sdk/decode/video/bitreader.h"

namespace zelk {

// Reads a residue block, stopping right after the update that takes the number of updates past
// `limit`. The block is cleared first and comes out in block order (row * 8 + column), already
// placed through CoeffScan, so that adding it needs no reorder.
void ZelkReadResidue(VideoBitReader* reader, int8_t residue[64], uint32_t limit);

// dst (r, c) = src (r, c) + residue (r, c) modulo 256; both blocks use `pitch`. Each source row is
// read whole before its destination row is written.
void ZelkAddResidue(const int8_t residue[64], uint8_t* dst, const uint8_t* src, ptrdiff_t pitch);

}  // namespace zelk
