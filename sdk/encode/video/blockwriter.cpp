/*
 * Splits each block into values, queued by bundle, and bits written directly, both through a
 * BlockSink. The order of calls is part of the format within one bundle and within the direct
 * bits. Nothing here checks ranges, so callers must pass values that fit their fields.
 */
#include "sdk/encode/video/blockwriter.h"

#include "sdk/encode/video/coeffwriter.h"

namespace zelk::enc {

namespace {

// A scaled block takes an entry in both type bundles: the block type only says that it is scaled,
// and the real kind goes to the sub-block types.
void Type(BlockSink& p, uint32_t kind, bool scaled) {
  if (scaled) {
    p.Value(kBundleBlockTypes, kScaledBlock);
    p.Value(kBundleSubBlockTypes, static_cast<int>(kind));
  } else {
    p.Value(kBundleBlockTypes, static_cast<int>(kind));
  }
}

void Offsets(BlockSink& p, int dx, int dy) {
  p.Value(kBundleXOffsets, dx);
  p.Value(kBundleYOffsets, dy);
}

}  // namespace

void WriteSkip(BlockSink& p) {
  p.Value(kBundleBlockTypes, kSkipBlock);
}

void WriteMotion(BlockSink& p, int dx, int dy) {
  Type(p, kMotionBlock, false);
  Offsets(p, dx, dy);
}

void WriteFill(BlockSink& p, uint8_t colour, bool scaled) {
  Type(p, kFillBlock, scaled);
  p.Value(kBundleColours, colour);
}

void WritePattern(BlockSink& p, uint8_t c0, uint8_t c1, const uint8_t rows[8], bool scaled) {
  Type(p, kPatternBlock, scaled);
  p.Value(kBundleColours, c0);
  p.Value(kBundleColours, c1);
  for (int r = 0; r < 8; ++r) p.Value(kBundlePatterns, rows[r]);
}

void WriteRaw(BlockSink& p, const uint8_t pixels[64], bool scaled) {
  Type(p, kRawBlock, scaled);
  for (int i = 0; i < 64; ++i) p.Value(kBundleColours, pixels[i]);
}

void WriteRun(BlockSink& p, uint32_t order, const std::vector<PixelRun>& runs, int lastColour,
              bool scaled) {
  Type(p, kRunBlock, scaled);
  p.Bits().Put(order, 4);
  for (const PixelRun& run : runs) {
    // Lengths 1 to 16 are stored as 0 to 15, so a run of length 0 has no code. The number of
    // colours is not checked against the length.
    p.Value(kBundleRuns, static_cast<int>(run.length - 1));
    p.Bits().PutBit(run.single);
    for (uint8_t c : run.colours) p.Value(kBundleColours, c);
  }
  // The last pixel takes a bare colour, without a run length or a single bit.
  if (lastColour >= 0) p.Value(kBundleColours, lastColour);
}

void WriteIntra(BlockSink& p, const int16_t coeffs[64], uint32_t quant, bool scaled) {
  Type(p, kIntraBlock, scaled);
  // The DC value goes to its own bundle, while the coefficients and then the quantizer share the
  // direct bits.
  p.Value(kBundleDcIntra, coeffs[0]);
  WriteDctCoeffs(p.Bits(), coeffs);
  p.Bits().Put(quant, 4);
}

void WriteInter(BlockSink& p, int dx, int dy, const int16_t coeffs[64], uint32_t quant,
                bool sourceOutside) {
  Type(p, kInterBlock, false);
  Offsets(p, dx, dy);
  // Anything written past this point would be taken by the next block.
  if (sourceOutside) return;
  p.Value(kBundleDcInter, coeffs[0]);
  WriteDctCoeffs(p.Bits(), coeffs);
  p.Bits().Put(quant, 4);
}

void WriteResidueBlock(BlockSink& p, int dx, int dy, uint32_t limit, const int8_t residue[64],
                       bool sourceOutside) {
  Type(p, kResidueBlock, false);
  Offsets(p, dx, dy);
  if (sourceOutside) return;
  // The limit has 7 bits, so at most 127, and must be the same one that the residue is coded with.
  p.Bits().Put(limit, 7);
  WriteResidue(p.Bits(), residue, limit);
}

// Adds no sub-type, since an extra entry would shift those of the scaled blocks that follow.
void WriteScaledCover(BlockSink& p) {
  p.Value(kBundleBlockTypes, kScaledBlock);
}

void WriteScaledEmpty(BlockSink& p, uint32_t subType) {
  p.Value(kBundleBlockTypes, kScaledBlock);
  p.Value(kBundleSubBlockTypes, static_cast<int>(subType));
}

void WriteBadType(BlockSink& p, uint32_t type) {
  p.Value(kBundleBlockTypes, static_cast<int>(type));
}

}  // namespace zelk::enc
