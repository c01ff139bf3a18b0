// The DCT block candidates: intra, its 16x16 scaled form, and inter on a motion-compensated
// prediction. Each reconstruction is the decoder's own inverse transform of the chosen levels.
#include "sdk/decode/video/idct.h"
#include "sdk/decode/video/quant.h"
#include "sdk/encode/video/dctenc_bits.h"
#include "sdk/encode/video/dctenc_fdct.h"
#include "sdk/encode/video/dctenc_measure.h"
#include "sdk/encode/video/dctenc_search.h"
#include "sdk/encode/video/enc/blockmath.h"
#include "sdk/encode/video/enc/candidate.h"

namespace zelk::enc {
namespace {

// Plain rounding for the DC, which carries the block's brightness; a slightly wider zero bin for
// AC levels, wider for prediction differences. Measured on synthetic pictures over the whole
// quantiser search, wider bins than these bought fewer bits than they cost in distortion.
constexpr Rounding kIntraRounding{0.5f, 0.4f};
constexpr Rounding kInterRounding{0.5f, 0.36f};

void IntraTarget(const int16_t input[64], float errorWeight, uint32_t baseError,
                 TransformTarget& target) {
  target.errorWeight = errorWeight;
  target.baseError = baseError;
  ForwardDct(input, target.forward);
  target.scales = &kIntraScales;
  target.rounding = kIntraRounding;
  target.dcMin = kIntraDcMin;
  target.dcMax = kIntraDcMax;
}

// The DC value and the direct bits after the block's leading values, then the score of the
// reconstruction already in out.recon.
void Finish(const BlockContext& ctx, const QuantChoice& choice, uint32_t dcBundle, Candidate& out) {
  out.Value(dcBundle, choice.levels[0]);
  PutDctCoeffs(out.bits, choice.levels);
  out.bits.Put(choice.quant, 4);
  ScoreCandidate(out, ctx.source, ctx.sourcePitch, ctx.lambda);
}

}  // namespace

bool MakeIntraCandidate(const BlockContext& ctx, Candidate& out) {
  alignas(16) int16_t input[64];
  for (int i = 0; i < 64; ++i) input[i] = ctx.source[(i / 8) * ctx.sourcePitch + i % 8];
  TransformTarget target;
  IntraTarget(input, 1, 0, target);

  QuantChoice choice;
  ChooseQuant(
      target, ctx.lambda, ctx.quantMin, ctx.quantMax,
      [&](const int16_t levels[64], uint32_t q) {
        alignas(16) uint8_t pixels[64];
        ZelkIdctPut(levels, IntraQuant[q].data(), pixels, 8);
        return BlockSse(pixels, 8, ctx.source, ctx.sourcePitch);
      },
      choice);

  out.Reset(kIntra);
  out.Value(kBundleBlockTypes, kIntra);
  ZelkIdctPut(choice.levels, IntraQuant[choice.quant].data(), out.recon, kCandidatePitch);
  Finish(ctx, choice, kBundleDcIntra, out);
  return true;
}

bool MakeScaledIntraCandidate(const BlockContext& ctx, Candidate& out) {
  // The decoder draws a scaled block only from the first block row of a 16x16 area, and only
  // where 16 pixels remain to the right and below.
  if ((ctx.y & 8) != 0 || ctx.x + 16 > ctx.planeWidth || ctx.y + 16 > ctx.planeHeight) {
    return false;
  }
  // The doubled pixel that fits a 2x2 square best is its mean.
  uint8_t means[64];
  Downsample16(ctx.source, ctx.sourcePitch, means);
  alignas(16) int16_t input[64];
  for (int i = 0; i < 64; ++i) input[i] = means[i];
  TransformTarget target;
  IntraTarget(input, 4, DoubledBlockError(means, ctx.source, ctx.sourcePitch), target);

  QuantChoice choice;
  ChooseQuant(
      target, ctx.lambda, ctx.quantMin, ctx.quantMax,
      [&](const int16_t levels[64], uint32_t q) {
        alignas(16) uint8_t pixels[64];
        ZelkIdctPut(levels, IntraQuant[q].data(), pixels, 8);
        return DoubledBlockError(pixels, ctx.source, ctx.sourcePitch);
      },
      choice);

  out.Reset(kIntra, true);
  out.Value(kBundleBlockTypes, kScaled);
  out.Value(kBundleSubBlockTypes, kIntra);
  ZelkIdctPutScaled(choice.levels, IntraQuant[choice.quant].data(), out.recon, kCandidatePitch);
  Finish(ctx, choice, kBundleDcIntra, out);
  return true;
}

bool MakeInterCandidate(const BlockContext& ctx, Candidate& out) {
  if (ctx.prediction == nullptr) return false;
  alignas(16) int16_t input[64];
  for (int i = 0; i < 64; ++i) {
    const uint32_t r = i / 8, c = i % 8;
    input[i] = static_cast<int16_t>(ctx.source[r * ctx.sourcePitch + c] -
                                    ctx.prediction[r * ctx.planePitch + c]);
  }
  TransformTarget target;
  ForwardDct(input, target.forward);
  target.scales = &kInterScales;
  target.rounding = kInterRounding;
  target.dcMin = kInterDcMin;
  target.dcMax = kInterDcMax;
  target.errorWeight = 1;
  target.baseError = 0;

  QuantChoice choice;
  ChooseQuant(
      target, ctx.lambda, ctx.quantMin, ctx.quantMax,
      [&](const int16_t levels[64], uint32_t q) {
        alignas(16) uint8_t pixels[64];
        ZelkIdctAdd(levels, q, pixels, 8, ctx.prediction, ctx.planePitch);
        return BlockSse(pixels, 8, ctx.source, ctx.sourcePitch);
      },
      choice);

  out.Reset(kInter);
  out.Value(kBundleBlockTypes, kInter);
  out.Value(kBundleXOffsets, ctx.dx);
  out.Value(kBundleYOffsets, ctx.dy);
  ZelkIdctAdd(choice.levels, choice.quant, out.recon, kCandidatePitch, ctx.prediction,
              ctx.planePitch);
  Finish(ctx, choice, kBundleDcInter, out);
  return true;
}

}  // namespace zelk::enc
