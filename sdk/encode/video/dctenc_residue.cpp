// The residue candidate: the prediction difference, possibly coarsened, coded bit plane by bit
// plane, cut after the number of updates that costs least. The reader stops after limit + 1
// updates, so every cut point is a coding of its own that leaves the later refinements out.
#include <algorithm>

#include "sdk/decode/video/residue.h"
#include "sdk/encode/video/dctenc_bits.h"
#include "sdk/encode/video/enc/candidate.h"

namespace zelk::enc {
namespace {

constexpr uint32_t kLimitBits = 7;
// Coarsenings tried: differences rounded to multiples of 1, 2 and 4. Coarse residues need few
// updates; rounding to 8 and 16 as well won single blocks but left whole encodings the same.
constexpr uint32_t kCoarsenings = 3;

struct Cut {
  uint32_t updates = 0;  // updates the reader makes; 0 with nothing to code
  uint32_t bits = 0;     // the limit and the residue bits
  uint32_t distortion = 0;
  double cost = 0;
};

// The difference rounded to a multiple of 2^shift, kept where the prediction plus it stays a
// pixel (a wrap past 0 or 255 would turn a small error into a large one), as the byte the reader
// adds modulo 256.
int8_t Coarsen(int32_t source, int32_t prediction, uint32_t shift) {
  const int32_t difference = source - prediction;
  const int32_t half = (1 << shift) >> 1;
  const int32_t magnitude = ((difference < 0 ? -difference : difference) + half) >> shift << shift;
  const int32_t rounded =
      std::clamp(difference < 0 ? -magnitude : magnitude, -prediction, 255 - prediction);
  return static_cast<int8_t>(static_cast<uint8_t>(rounded));
}

// The cheapest cut of one plan, its error followed update by update from the prediction's.
Cut BestCut(const ResiduePlan& plan, const uint8_t prediction[64], const uint8_t source[64],
            double lambda, uint32_t valueBits) {
  int32_t value[64] = {};
  uint32_t distortion = 0;
  for (int i = 0; i < 64; ++i) {
    const int32_t d = int32_t{prediction[i]} - source[i];
    distortion += static_cast<uint32_t>(d * d);
  }
  Cut best;
  if (plan.needed == 0) {
    best.bits = kLimitBits + plan.emptyBits;
    best.distortion = distortion;
    best.cost = distortion + lambda * (best.bits + valueBits);
    return best;
  }
  best.cost = 1e300;
  for (uint32_t u = 0; u < plan.recorded; ++u) {
    const ResidueUpdate& up = plan.updates[u];
    auto error = [&](int32_t v) {
      const int32_t d =
          int32_t{static_cast<uint8_t>(prediction[up.position] + v)} - source[up.position];
      return static_cast<uint32_t>(d * d);
    };
    distortion = distortion - error(value[up.position]) + error(up.value);
    value[up.position] = up.value;
    const uint32_t bits = kLimitBits + up.bitsAfter;
    const double cost = distortion + lambda * (bits + valueBits);
    if (cost < best.cost) best = {u + 1, bits, distortion, cost};
  }
  return best;
}

}  // namespace

bool MakeResidueCandidate(const BlockContext& ctx, Candidate& out) {
  if (ctx.prediction == nullptr) return false;
  uint8_t prediction[64], source[64];
  for (int i = 0; i < 64; ++i) {
    prediction[i] = ctx.prediction[(i / 8) * ctx.planePitch + i % 8];
    source[i] = ctx.source[(i / 8) * ctx.sourcePitch + i % 8];
  }
  const uint32_t valueBits = EstimatedValueBits(kBundleBlockTypes) +
                             EstimatedValueBits(kBundleXOffsets) +
                             EstimatedValueBits(kBundleYOffsets);

  int8_t residues[2][64];
  ResiduePlan plans[2];
  uint32_t bestIndex = 0;  // which of the two holds the cheapest so far; the other is scratch
  Cut best;
  best.cost = 1e300;
  for (uint32_t shift = 0; shift < kCoarsenings; ++shift) {
    const uint32_t trial = bestIndex ^ (shift == 0 ? 0 : 1);
    for (int i = 0; i < 64; ++i) residues[trial][i] = Coarsen(source[i], prediction[i], shift);
    PlanResidue(residues[trial], plans[trial]);
    const Cut cut = BestCut(plans[trial], prediction, source, ctx.lambda, valueBits);
    if (cut.cost < best.cost) {
      best = cut;
      bestIndex = trial;
    }
  }

  out.Reset(kResidueBlock);
  out.Value(kBundleBlockTypes, kResidueBlock);
  out.Value(kBundleXOffsets, ctx.dx);
  out.Value(kBundleYOffsets, ctx.dy);
  const uint32_t limit = best.updates == 0 ? 0 : best.updates - 1;
  out.bits.Put(limit, kLimitBits);
  PutResidue(out.bits, residues[bestIndex], limit);

  // What the reader makes of the cut: the residue after its first `updates` updates.
  const ResiduePlan& plan = plans[bestIndex];
  int8_t applied[64] = {};
  for (uint32_t u = 0; u < best.updates; ++u) {
    applied[plan.updates[u].position] = plan.updates[u].value;
  }
  for (int r = 0; r < 8; ++r)
    std::copy(prediction + r * 8, prediction + r * 8 + 8, out.recon + r * kCandidatePitch);
  ZelkAddResidue(applied, out.recon, out.recon, kCandidatePitch);
  ScoreCandidate(out, ctx.source, ctx.sourcePitch, ctx.lambda);
  return true;
}

}  // namespace zelk::enc
