/*
 * Prices a finished candidate, so its bits, values and recon must be filled first.
 */
#include "sdk/encode/video/enc/candidate.h"

#include "sdk/encode/video/enc/blockmath.h"

namespace zelk::enc {

void ScoreCandidate(Candidate& c, const uint8_t* source, uint32_t sourcePitch, double lambda) {
  uint32_t bits = static_cast<uint32_t>(c.bits.BitCount());
  // With 20 direct bits, one run value (4) makes 24.
  for (uint32_t i = 0; i < c.valueCount; ++i) bits += EstimatedValueBits(c.values[i].bundle);
  c.estimatedBits = bits;
  c.distortion = BlockSse(c.recon, kCandidatePitch, source, sourcePitch, c.scaled ? 16 : 8);
  c.cost = c.distortion + lambda * bits;
}

}  // namespace zelk::enc
