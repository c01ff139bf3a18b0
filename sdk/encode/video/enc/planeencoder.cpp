#include "sdk/encode/video/enc/planeencoder.h"

#include <algorithm>
#include <cstring>

#include "sdk/encode/video/blockwriter.h"
#include "sdk/encode/video/enc/blockmath.h"
#include "sdk/encode/video/enc/pixelcandidates.h"
#include "sdk/encode/video/enc/treechoice.h"

namespace zelk::enc {

namespace {

// The fewest bits each block type can take, by the values' estimated sizes and the direct bits
// it always reads: a type cannot beat a choice that costs less than this many bits' worth.
constexpr uint32_t kLeastBits[10] = {
    3,        // skip
    3,        // scaled (not tried here)
    9,        // motion: type and two offsets
    59,       // run: order and four runs of one colour
    20,       // residue: offsets, limit and at least one update
    17,       // intra: DC, coefficient count and quantiser
    11,       // fill
    23,       // inter: offsets, DC, coefficient count and quantiser
    83,       // pattern: two colours and eight rows
    3 + 512,  // raw
};

void CopyBlock(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t n) {
  for (uint32_t r = 0; r < n; ++r) std::memcpy(dst + r * dstPitch, src + r * srcPitch, n);
}

}  // namespace

void PlaneEncoder::LiftZeros(uint8_t block[64]) const {
  if (!writerOldLayout_) return;
  for (uint32_t i = 0; i < 64; ++i) block[i] = std::max<uint8_t>(block[i], 1);
}

void PlaneEncoder::ChooseBlock(const PlaneView& source, const PlaneView* previous, uint32_t x,
                               uint32_t y, const PlaneSettings& s, Candidate*& chosen) {
  const uint8_t* src = source.pixels + size_t{y} * source.pitch + x;
  uint8_t block[64];
  CopyBlock(src, source.pitch, block, 8, 8);
  LiftZeros(block);
  const PixelSource ps{block, src, source.pitch, false, s.lambda};
  // A type is tried only while the best so far costs more than the fewest bits that type can
  // take (plus the preset's margin): below that it cannot win.
  auto worth = [&](uint32_t leastBits) {
    return chosen->cost > s.lambda * (leastBits + s.marginBits);
  };

  BlockContext ctx{src, source.pitch, nullptr,  source.width, source.height, source.pitch, x, y, 0,
                   0,   nullptr,      s.lambda, s.quantMin,   s.quantMax};
  MakeFillCandidate(ps, *chosen);
  Rescore(*chosen, s.lambda);
  MotionVector mv;
  if (previous) {
    ctx.previousPlane = previous->pixels;
    ctx.planePitch = previous->pitch;
    const uint8_t* same = previous->pixels + size_t{y} * previous->pitch + x;
    trial_->Reset(kSkipBlock);
    WriteSkip(*trial_);
    CopyBlock(same, previous->pitch, trial_->recon, kCandidatePitch, 8);
    ScoreCandidate(*trial_, src, source.pitch, s.lambda);
    Keep(chosen, s.lambda);
    if (chosen->cost > s.lambda * kLeastBits[kMotionBlock]) {
      const uint32_t col = x / 8;
      MotionVector predictors[3];
      uint32_t count = 0;
      if (col > 0) predictors[count++] = vectors_[col - 1];
      predictors[count++] = vectors_[col];
      // The same block's vector in the frame before: motion tends to go on.
      predictors[count++] = lastFrameVectors_[size_t{y / 8} * (source.width / 8) + col];
      mv = FindMotion(source, *previous, x, y, s.search, predictors, count);
      ctx.dx = mv.dx;
      ctx.dy = mv.dy;
      ctx.prediction =
          previous->pixels + size_t(int(y) + mv.dy) * previous->pitch + size_t(int(x) + mv.dx);
      if (mv.dx != 0 || mv.dy != 0) {
        trial_->Reset(kMotionBlock);
        WriteMotion(*trial_, mv.dx, mv.dy);
        CopyBlock(ctx.prediction, previous->pitch, trial_->recon, kCandidatePitch, 8);
        ScoreCandidate(*trial_, src, source.pitch, s.lambda);
        Keep(chosen, s.lambda);
      }
      if (worth(kLeastBits[kResidueBlock]) && MakeResidueCandidate(ctx, *trial_))
        Keep(chosen, s.lambda);
      if (worth(kLeastBits[kInterBlock]) && MakeInterCandidate(ctx, *trial_))
        Keep(chosen, s.lambda);
    }
    vectors_[x / 8] = mv;
    frameVectors_[size_t{y / 8} * (source.width / 8) + x / 8] = mv;
  }
  if (worth(kLeastBits[kIntraBlock]) && MakeIntraCandidate(ctx, *trial_)) Keep(chosen, s.lambda);
  if (worth(kLeastBits[kPatternBlock]) && MakePatternCandidate(ps, *trial_)) Keep(chosen, s.lambda);
  if (s.runOrders && worth(kLeastBits[kRunBlock]) &&
      MakeRunCandidate(ps, s.runOrders, runScratch_, *trial_))
    Keep(chosen, s.lambda);
  if (worth(kLeastBits[kRawBlock])) {
    MakeRawCandidate(ps, *trial_);
    Keep(chosen, s.lambda);
  }
}

bool PlaneEncoder::TryScaled(const PlaneView& source, uint32_t x, uint32_t y,
                             const PlaneSettings& s, Candidate*& chosen, double blocksCost) {
  const uint8_t* src = source.pixels + size_t{y} * source.pitch + x;
  uint8_t block[64];
  Downsample16(src, source.pitch, block);
  LiftZeros(block);
  const PixelSource ps{block, src, source.pitch, true, s.lambda};
  // The block-type value that covers the area's lower half.
  const double cover = s.lambda * costs_.Bits(kBundleBlockTypes, kScaledBlock);
  bool taken = false;
  auto keep = [&] {
    Rescore(*trial_, s.lambda);
    if (trial_->cost + cover < blocksCost) {
      blocksCost = trial_->cost + cover;
      std::swap(chosen, trial_);
      taken = true;
    }
  };
  // As for single blocks: a scaled type is tried only while it could still win (its sub-type
  // adds a value to the type's).
  auto worth = [&](uint32_t kind) {
    return blocksCost > cover + s.lambda * (kLeastBits[kind] + 3 + s.marginBits);
  };
  if (worth(kFillBlock)) {
    MakeFillCandidate(ps, *trial_);
    keep();
  }
  if (worth(kPatternBlock) && MakePatternCandidate(ps, *trial_)) keep();
  if (!s.scaledAll) return taken;
  const BlockContext ctx{
      src, source.pitch, nullptr,  source.width, source.height, source.pitch, x, y, 0,
      0,   nullptr,      s.lambda, s.quantMin,   s.quantMax};
  if (worth(kIntraBlock) && MakeScaledIntraCandidate(ctx, *trial_)) keep();
  if (s.runOrders && worth(kRunBlock) && MakeRunCandidate(ps, s.runOrders, runScratch_, *trial_))
    keep();
  if (worth(kRawBlock)) {
    MakeRawCandidate(ps, *trial_);
    keep();
  }
  return taken;
}

void PlaneEncoder::Encode(const PlaneView& source, const PlaneView* previous, uint8_t* recon,
                          const PlaneSettings& settings, bool oldLayout, VideoBitWriter& out,
                          BlockTally* tally) {
  const uint32_t bw = source.width / 8;
  if (pool_.size() < 2 * size_t{bw} + 1) pool_.resize(2 * size_t{bw} + 1);
  for (uint32_t r = 0; r < 2; ++r) {
    chosen_[r].resize(bw);
    for (uint32_t c = 0; c < bw; ++c) chosen_[r][c] = &pool_[r * bw + c];
  }
  trial_ = &pool_[2 * size_t{bw}];
  isScaled_.assign(bw, 0);
  vectors_.assign(bw, MotionVector{});
  const size_t blocks = size_t{bw} * (source.height / 8);
  std::swap(lastFrameVectors_, frameVectors_);
  if (lastFrameVectors_.size() != blocks) lastFrameVectors_.assign(blocks, MotionVector{});
  frameVectors_.assign(blocks, MotionVector{});
  if (!writer_ || writerWidth_ != source.width || writerOldLayout_ != oldLayout) {
    writer_ = std::make_unique<PlaneWriter>(source.width, oldLayout);
    writerWidth_ = source.width;
    writerOldLayout_ = oldLayout;
  }
  PlaneWriter& w = *writer_;
  w.Reset();

  for (uint32_t y = 0; y < source.height; y += 16) {
    const uint32_t rows = y + 8 < source.height ? 2 : 1;
    for (uint32_t r = 0; r < rows; ++r)
      for (uint32_t c = 0; c < bw; ++c)
        ChooseBlock(source, previous, c * 8, y + 8 * r, settings, chosen_[r][c]);
    std::fill(isScaled_.begin(), isScaled_.end(), 0);
    if (rows == 2) {
      for (uint32_t c = 0; c + 1 < bw; c += 2) {
        const double blocks = chosen_[0][c]->cost + chosen_[0][c + 1]->cost + chosen_[1][c]->cost +
                              chosen_[1][c + 1]->cost;
        isScaled_[c] = TryScaled(source, c * 8, y, settings, chosen_[0][c], blocks);
      }
    }
    for (uint32_t r = 0; r < rows; ++r) {
      w.NextRow();
      uint8_t* dst = recon + size_t(y + 8 * r) * source.pitch;
      for (uint32_t c = 0; c < bw; ++c) {
        if (isScaled_[c]) {
          if (r == 0) {
            const Candidate& k = *chosen_[0][c];
            k.Replay(w);
            CopyBlock(k.recon, kCandidatePitch, dst + c * 8, source.pitch, 16);
            if (tally) ++tally->scaled[k.kind];
          } else {
            WriteScaledCover(w);
          }
          ++c;
          continue;
        }
        const Candidate& k = *chosen_[r][c];
        k.Replay(w);
        CopyBlock(k.recon, kCandidatePitch, dst + c * 8, source.pitch, 8);
        if (tally) ++tally->plain[k.kind];
      }
    }
  }
  ChooseTrees(w, scratch_);
  w.FinishInto(out);
  costs_.Learn(w);
}

}  // namespace zelk::enc
