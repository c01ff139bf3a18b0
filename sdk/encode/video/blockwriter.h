// Writing single blocks into the current row of a plane (a BlockSink): the block type, the bundle
// values and the direct bits each block type reads, in the order the decoder reads them.
#pragma once
#include <cstdint>
#include <vector>

#include "sdk/decode/video/blocktypes.h"
#include "sdk/encode/video/blocksink.h"
#include "sdk/encode/video/planewriter.h"

namespace zelk::enc {

// One run of a run block: `length` pixels (1 to 16), either all of colours[0] (single) or one
// colour each.
struct PixelRun {
  uint32_t length;
  bool single;
  std::vector<uint8_t> colours;
};

// The blocks drawn from the stream alone take `scaled`: then they are written as a ScaledBlock
// drawing a 16x16 area at double size (in the first block row of the area; the row below needs
// WriteScaledCover at the same columns).
void WriteSkip(BlockSink& p);
void WriteMotion(BlockSink& p, int dx, int dy);
void WriteFill(BlockSink& p, uint8_t colour, bool scaled = false);
// rows[r] bit k set: pixel k of row r is c1.
void WritePattern(BlockSink& p, uint8_t c0, uint8_t c1, const uint8_t rows[8], bool scaled = false);
void WriteRaw(BlockSink& p, const uint8_t pixels[64], bool scaled = false);
// lastColour >= 0 paints the last pixel of the order when the runs cover 63 pixels.
void WriteRun(BlockSink& p, uint32_t order, const std::vector<PixelRun>& runs, int lastColour = -1,
              bool scaled = false);
// coeffs[0] is the DC value.
void WriteIntra(BlockSink& p, const int16_t coeffs[64], uint32_t quant, bool scaled = false);
// With sourceOutside (the offset points outside the previous plane) only the type and offsets are
// written, since the decoder reads nothing more of such a block.
void WriteInter(BlockSink& p, int dx, int dy, const int16_t coeffs[64], uint32_t quant,
                bool sourceOutside = false);
void WriteResidueBlock(BlockSink& p, int dx, int dy, uint32_t limit, const int8_t residue[64],
                       bool sourceOutside = false);
// The second block row of a scaled 16x16 area.
void WriteScaledCover(BlockSink& p);
// A ScaledBlock with a sub-type that draws nothing.
void WriteScaledEmpty(BlockSink& p, uint32_t subType);
// A block type above 9.
void WriteBadType(BlockSink& p, uint32_t type);

}  // namespace zelk::enc
