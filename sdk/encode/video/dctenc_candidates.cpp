// The DCT block candidates: intra, its 16x16 scaled form, and inter on a motion-compensated
// prediction. Each reconstruction is the decoder's own inverse transform of the chosen levels.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "sdk/decode/video/idct.h"
#include "sdk/decode/video/quant.h"
#include "sdk/encode/video/dctenc_bits.h"
#include "sdk/encode/video/dctenc_fdct.h"
#include "sdk/encode/video/dctenc_search.h"
#include "sdk/encode/video/enc/blockmath.h"
#include "sdk/encode/video/enc/candidate.h"

namespace zelk::enc {
namespace {

// Plain rounding for the DC, which carries the block's brightness; a wider zero bin for AC
// levels, wider still for prediction differences, whose small coefficients are mostly noise.
// Whole encodings of a synthetic clip came out a little smaller and better than with plain
// rounding or narrower bins.
constexpr Rounding kIntraRounding{0.5f, 0.33f};
constexpr Rounding kInterRounding{0.5f, 0.25f};

// The decoder does not clamp its pixels: the ringing of a hard edge, or the rounding of its
// transform, next to 0 or 255 wraps to the other end. Where the estimated choice wraps, the index
// is chosen again by measuring each, and the block is also coded from pixels pulled in from the
// ends by the first of these margins that does not wrap; the cheaper of the two is kept.
constexpr int32_t kMargins[] = {2, 6, 16, 48};

int16_t PullIn(int32_t pixel, int32_t margin) {
  return static_cast<int16_t>(std::clamp(pixel, margin, 255 - margin));
}

// Where the pixels a choice draws: the block's own source, or the doubled means of a scaled one.
struct Aim {
  const uint8_t* pixels;
  uint32_t pitch;
  uint32_t size;
};

// An error of half the range or more against the aim: a wrapped pixel.
bool Wraps(const uint8_t* recon, const Aim& aim) {
  for (uint32_t r = 0; r < aim.size; ++r) {
    for (uint32_t c = 0; c < aim.size; ++c) {
      if (std::abs(recon[r * kCandidatePitch + c] - aim.pixels[r * aim.pitch + c]) >= 128) {
        return true;
      }
    }
  }
  return false;
}

// One transform-coded kind: how the forward input is made (input(margin, in)) and how the
// decoder draws a choice (reconstruct(levels, q, dst), kCandidatePitch bytes a row); the error is
// measured against the source, wraps against the aim. out has its leading values; this adds the
// DC value, the bits and the reconstruction, and scores it.
template <class Input, class Reconstruct>
void CodeTransform(const BlockContext& ctx, TransformTarget& target, const Aim& aim,
                   uint32_t dcBundle, Input&& input, Reconstruct&& reconstruct, Candidate& out) {
  auto prepare = [&](int32_t margin) {
    alignas(16) int16_t in[64];
    input(margin, in);
    alignas(16) int32_t forward[64];
    ForwardDct(in, forward);
    SetForward(forward, target.input);
  };
  auto measure = [&](const int16_t levels[64], uint32_t q) {
    alignas(16) uint8_t pixels[16 * kCandidatePitch];
    reconstruct(levels, q, pixels);
    return BlockSse(pixels, kCandidatePitch, ctx.source, ctx.sourcePitch, aim.size);
  };
  QuantChoice choice;
  prepare(0);
  ChooseQuantEstimated(target, ctx.lambda, ctx.quantMin, ctx.quantMax, choice);
  reconstruct(choice.levels, choice.quant, out.recon);
  if (Wraps(out.recon, aim)) {
    // The best of each index measured, and the estimated choice of the first margin that does
    // not wrap.
    ChooseQuantExact(target, ctx.lambda, ctx.quantMin, ctx.quantMax, measure, choice);
    QuantChoice pulled;
    for (const int32_t margin : kMargins) {
      prepare(margin);
      ChooseQuantEstimated(target, ctx.lambda, ctx.quantMin, ctx.quantMax, pulled);
      reconstruct(pulled.levels, pulled.quant, out.recon);
      if (Wraps(out.recon, aim)) continue;
      pulled.distortion =
          BlockSse(out.recon, kCandidatePitch, ctx.source, ctx.sourcePitch, aim.size);
      pulled.cost = pulled.distortion + ctx.lambda * pulled.bits;
      if (pulled.cost < choice.cost) std::memcpy(&choice, &pulled, sizeof choice);
      break;
    }
    reconstruct(choice.levels, choice.quant, out.recon);
  }
  out.Value(dcBundle, choice.levels[0]);
  PutDctCoeffs(out.bits, choice.levels);
  out.bits.Put(choice.quant, 4);
  ScoreCandidate(out, ctx.source, ctx.sourcePitch, ctx.lambda);
}

// A range the caller got wrong leaves no index to choose from.
bool QuantRangeUsable(const BlockContext& ctx) {
  return ctx.quantMin <= ctx.quantMax && ctx.quantMax <= 15;
}

TransformTarget IntraTarget(float errorWeight, uint32_t baseError) {
  TransformTarget target;
  target.scales = &kIntraScales;
  target.input.rounding = kIntraRounding;
  target.input.dcMin = kIntraDcMin;
  target.input.dcMax = kIntraDcMax;
  target.errorWeight = errorWeight;
  target.baseError = baseError;
  return target;
}

}  // namespace

bool MakeIntraCandidate(const BlockContext& ctx, Candidate& out) {
  if (!QuantRangeUsable(ctx)) return false;
  out.Reset(kIntraBlock);
  out.Value(kBundleBlockTypes, kIntraBlock);
  TransformTarget target = IntraTarget(1, 0);
  CodeTransform(
      ctx, target, {ctx.source, ctx.sourcePitch, 8}, kBundleDcIntra,
      [&](int32_t margin, int16_t in[64]) {
        for (int i = 0; i < 64; ++i) {
          in[i] = PullIn(ctx.source[(i / 8) * ctx.sourcePitch + i % 8], margin);
        }
      },
      [](const int16_t levels[64], uint32_t q, uint8_t* dst) {
        ZelkIdctPut(levels, IntraQuant[q].data(), dst, kCandidatePitch);
      },
      out);
  return true;
}

bool MakeScaledIntraCandidate(const BlockContext& ctx, Candidate& out) {
  // The decoder draws a scaled block only from the first block row of a 16x16 area, and only
  // where 16 pixels remain to the right and below.
  if ((ctx.y & 8) != 0 || ctx.x + 16 > ctx.planeWidth || ctx.y + 16 > ctx.planeHeight ||
      !QuantRangeUsable(ctx)) {
    return false;
  }
  out.Reset(kIntraBlock, true);
  out.Value(kBundleBlockTypes, kScaledBlock);
  out.Value(kBundleSubBlockTypes, kIntraBlock);
  // The doubled pixel that fits a 2x2 square best is its mean; what the squares' spread leaves
  // even then is part of every choice's error.
  uint8_t means[64];
  Downsample16(ctx.source, ctx.sourcePitch, means);
  uint8_t doubled[16 * kCandidatePitch];
  Upsample8(means, doubled, kCandidatePitch);
  TransformTarget target =
      IntraTarget(4, BlockSse(doubled, kCandidatePitch, ctx.source, ctx.sourcePitch, 16));
  CodeTransform(
      ctx, target, {doubled, kCandidatePitch, 16}, kBundleDcIntra,
      [&](int32_t margin, int16_t in[64]) {
        for (int i = 0; i < 64; ++i) in[i] = PullIn(means[i], margin);
      },
      [](const int16_t levels[64], uint32_t q, uint8_t* dst) {
        ZelkIdctPutScaled(levels, IntraQuant[q].data(), dst, kCandidatePitch);
      },
      out);
  return true;
}

bool MakeInterCandidate(const BlockContext& ctx, Candidate& out) {
  if (ctx.prediction == nullptr || !QuantRangeUsable(ctx)) return false;
  out.Reset(kInterBlock);
  out.Value(kBundleBlockTypes, kInterBlock);
  out.Value(kBundleXOffsets, ctx.dx);
  out.Value(kBundleYOffsets, ctx.dy);
  TransformTarget target;
  target.scales = &kInterScales;
  target.input.rounding = kInterRounding;
  target.input.dcMin = kInterDcMin;
  target.input.dcMax = kInterDcMax;
  target.errorWeight = 1;
  target.baseError = 0;
  CodeTransform(
      ctx, target, {ctx.source, ctx.sourcePitch, 8}, kBundleDcInter,
      [&](int32_t margin, int16_t in[64]) {
        for (int i = 0; i < 64; ++i) {
          const uint32_t r = i / 8, c = i % 8;
          in[i] = static_cast<int16_t>(PullIn(ctx.source[r * ctx.sourcePitch + c], margin) -
                                       ctx.prediction[r * ctx.planePitch + c]);
        }
      },
      [&](const int16_t levels[64], uint32_t q, uint8_t* dst) {
        ZelkIdctAdd(levels, q, dst, kCandidatePitch, ctx.prediction, ctx.planePitch);
      },
      out);
  return true;
}

}  // namespace zelk::enc
