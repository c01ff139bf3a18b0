// One way of coding one block: what it adds to the bundles, the bits it reads directly, the
// pixels the decoder will make of it, and what it costs. The frame encoder asks every block type
// for a candidate and keeps the cheapest by distortion + lambda x bits.
#pragma once
#include <cstdint>

#include "sdk/decode/video/framebuffers.h"
#include "sdk/encode/bitwriter.h"
#include "sdk/encode/video/blocksink.h"
#include "sdk/encode/video/blockwriter.h"
#include "sdk/encode/video/planewriter.h"

namespace zelk::enc {

// Pitch of a candidate's reconstruction: room for the 16x16 area of a scaled block.
inline constexpr uint32_t kCandidatePitch = 16;

struct BundleValue {
  uint8_t bundle;  // a BundleIndex
  int32_t value;
};

struct Candidate final : BlockSink {
  // A raw block takes 65 values, a run block at most 64 runs and 64 colours plus its type.
  static constexpr uint32_t kMaxValues = 136;

  BlockType kind = kSkipBlock;
  bool scaled = false;  // a 16x16 area drawn at double size (type ScaledBlock, sub-type kind)
  BundleValue values[kMaxValues];  // in the order the decoder takes them, block type included
  uint32_t valueCount = 0;
  VideoBitWriter bits;                  // the bits the block reads directly, in order
  uint8_t recon[16 * kCandidatePitch];  // the decoder's pixels: 8x8 (16x16 when scaled)
  uint32_t distortion = 0;              // sum of squared differences to the source
  uint32_t estimatedBits = 0;           // direct bits + an estimate of the values' codes
  // distortion + lambda x estimatedBits; the plane encoder scores it again with the value sizes
  // its plane has learnt.
  double cost = 0;

  void Reset(BlockType k, bool isScaled = false) {
    kind = k;
    scaled = isScaled;
    valueCount = 0;
    bits.Clear();
    distortion = 0;
    estimatedBits = 0;
    cost = 0;
  }
  void Value(uint32_t bundle, int v) override {
    values[valueCount++] = BundleValue{static_cast<uint8_t>(bundle), v};
  }
  VideoBitWriter& Bits() override { return bits; }
  // Writes the block into the current row of the plane.
  void Replay(PlaneWriter& p) const {
    for (uint32_t i = 0; i < valueCount; ++i) p.Value(values[i].bundle, values[i].value);
    p.Bits().Append(bits);
  }
};

// A rough size of one bundle value's code before the plane's trees are known (bits).
constexpr uint32_t EstimatedValueBits(uint32_t bundle) {
  switch (bundle) {
    case kBundleBlockTypes:
    case kBundleSubBlockTypes:
      return 3;
    case kBundleXOffsets:
    case kBundleYOffsets:
      return 3;
    case kBundleDcIntra:
    case kBundleDcInter:
      return 6;
    case kBundleRuns:
      return 4;
    default:  // colours, patterns
      return 8;
  }
}

// Fills estimatedBits (the direct bits plus EstimatedValueBits of each value), distortion
// against the source (8x8, or 16x16 when scaled) and cost.
void ScoreCandidate(Candidate& c, const uint8_t* source, uint32_t sourcePitch, double lambda);

// What the frame encoder knows about the block being coded.
struct BlockContext {
  const uint8_t* source;  // the block of the picture being coded (16x16 for scaled candidates)
  uint32_t sourcePitch;
  // The previous picture's plane as the decoder holds it (null in key frames), its geometry, and
  // the block's position in it.
  const uint8_t* previousPlane;
  uint32_t planeWidth, planeHeight, planePitch;
  uint32_t x, y;
  // The motion vector found for the block; the prediction is previousPlane at (x + dx, y + dy),
  // always inside the plane. Null prediction: no motion candidate (key frame).
  int dx, dy;
  const uint8_t* prediction;    // planePitch bytes per row
  double lambda;                // cost of one bit in squared-error units
  uint32_t quantMin, quantMax;  // quantiser indices (0 to 15) the quality allows
};

// The transform-coded block types (dctenc*). Each fills `out` (Reset included) and returns false
// when the type cannot code this block (no prediction for the inter types, or no coding that
// fits the block's limits).
bool MakeIntraCandidate(const BlockContext& ctx, Candidate& out);
bool MakeScaledIntraCandidate(const BlockContext& ctx, Candidate& out);  // 16x16 source
bool MakeInterCandidate(const BlockContext& ctx, Candidate& out);
bool MakeResidueCandidate(const BlockContext& ctx, Candidate& out);

}  // namespace zelk::enc
