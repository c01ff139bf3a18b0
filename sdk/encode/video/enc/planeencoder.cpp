#include "sdk/encode/video/enc/planeencoder.h"

#include <algorithm>
#include <atomic>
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
                               uint32_t y, const PlaneSettings& s, Scratch& scratch,
                               Candidate*& chosen) {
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
    Candidate*& trial = scratch.trial;
    trial->Reset(kSkipBlock);
    WriteSkip(*trial);
    CopyBlock(same, previous->pitch, trial->recon, kCandidatePitch, 8);
    ScoreCandidate(*trial, src, source.pitch, s.lambda);
    Keep(scratch, chosen, s.lambda);
    if (chosen->cost > s.lambda * kLeastBits[kMotionBlock]) {
      const size_t block = size_t{y / 8} * (source.width / 8) + x / 8;
      MotionVector predictors[3];
      uint32_t count = 0;
      // The left and upper neighbours' vectors; above a band of two rows, the vector of the
      // frame before (so that bands can be decided at once), none above the top row.
      const size_t up = block - source.width / 8;
      if (x > 0) predictors[count++] = frameVectors_[block - 1];
      predictors[count++] = y % 16  ? frameVectors_[up]
                            : y > 0 ? lastFrameVectors_[up]
                                    : MotionVector{};
      // The same block's vector in the frame before: motion tends to go on.
      predictors[count++] = lastFrameVectors_[block];
      mv = FindMotion(source, *previous, x, y, s.search, predictors, count);
      // The motion, residue and inter candidates from one offset.
      auto tryOffset = [&](int dx, int dy) {
        ctx.dx = dx;
        ctx.dy = dy;
        ctx.prediction =
            previous->pixels + size_t(int(y) + dy) * previous->pitch + size_t(int(x) + dx);
        if (dx != 0 || dy != 0) {
          trial->Reset(kMotionBlock);
          WriteMotion(*trial, dx, dy);
          CopyBlock(ctx.prediction, previous->pitch, trial->recon, kCandidatePitch, 8);
          ScoreCandidate(*trial, src, source.pitch, s.lambda);
          Keep(scratch, chosen, s.lambda);
        }
        if (worth(kLeastBits[kResidueBlock]) && MakeResidueCandidate(ctx, *trial))
          Keep(scratch, chosen, s.lambda);
        if (worth(kLeastBits[kInterBlock]) && MakeInterCandidate(ctx, *trial))
          Keep(scratch, chosen, s.lambda);
      };
      tryOffset(mv.dx, mv.dy);
      // The neighbours' offsets too: one that predicts a little worse may cost fewer bits.
      for (uint32_t i = 0; s.predictorCandidates && i < count; ++i) {
        const int dx = predictors[i].dx, dy = predictors[i].dy;
        bool seen = dx == mv.dx && dy == mv.dy;
        for (uint32_t k = 0; k < i; ++k)
          seen = seen || (predictors[k].dx == dx && predictors[k].dy == dy);
        const bool inside = int(x) + dx >= 0 && int(x) + dx + 8 <= int(previous->width) &&
                            int(y) + dy >= 0 && int(y) + dy + 8 <= int(previous->height);
        if (!seen && inside) tryOffset(dx, dy);
      }
    }
    frameVectors_[size_t{y / 8} * (source.width / 8) + x / 8] = mv;
  }
  if (worth(kLeastBits[kIntraBlock]) && MakeIntraCandidate(ctx, *scratch.trial))
    Keep(scratch, chosen, s.lambda);
  if (worth(kLeastBits[kPatternBlock]) && MakePatternCandidate(ps, *scratch.trial))
    Keep(scratch, chosen, s.lambda);
  if (s.runOrders && worth(kLeastBits[kRunBlock]) &&
      MakeRunCandidate(ps, s.runOrders, scratch.run, *scratch.trial))
    Keep(scratch, chosen, s.lambda);
  if (worth(kLeastBits[kRawBlock])) {
    MakeRawCandidate(ps, *scratch.trial);
    Keep(scratch, chosen, s.lambda);
  }
}

bool PlaneEncoder::TryScaled(const PlaneView& source, uint32_t x, uint32_t y,
                             const PlaneSettings& s, Scratch& scratch, Candidate*& chosen,
                             double blocksCost) {
  Candidate*& trial = scratch.trial;
  const uint8_t* src = source.pixels + size_t{y} * source.pitch + x;
  uint8_t block[64];
  Downsample16(src, source.pitch, block);
  LiftZeros(block);
  const PixelSource ps{block, src, source.pitch, true, s.lambda};
  // The block-type value that covers the area's lower half.
  const double cover = s.lambda * costs_.Bits(kBundleBlockTypes, kScaledBlock);
  bool taken = false;
  auto keep = [&] {
    Rescore(*trial, s.lambda);
    if (trial->cost + cover < blocksCost) {
      blocksCost = trial->cost + cover;
      std::swap(chosen, trial);
      taken = true;
    }
  };
  // As for single blocks: a scaled type is tried only while it could still win (its sub-type
  // adds a value to the type's).
  auto worth = [&](uint32_t kind) {
    return blocksCost > cover + s.lambda * (kLeastBits[kind] + 3 + s.marginBits);
  };
  if (worth(kFillBlock)) {
    MakeFillCandidate(ps, *trial);
    keep();
  }
  if (worth(kPatternBlock) && MakePatternCandidate(ps, *trial)) keep();
  if (!s.scaledAll) return taken;
  const BlockContext ctx{
      src, source.pitch, nullptr,  source.width, source.height, source.pitch, x, y, 0,
      0,   nullptr,      s.lambda, s.quantMin,   s.quantMax};
  if (worth(kIntraBlock) && MakeScaledIntraCandidate(ctx, *trial)) keep();
  if (s.runOrders && worth(kRunBlock) && MakeRunCandidate(ps, s.runOrders, scratch.run, *trial))
    keep();
  if (worth(kRawBlock)) {
    MakeRawCandidate(ps, *trial);
    keep();
  }
  return taken;
}

// One plane's decisions, shared by the workers: each takes the next band of two block rows
// (the bands depend on nothing decided in this frame but their own blocks).
struct PlaneEncoder::Job {
  const PlaneView& source;
  const PlaneView* previous;
  const PlaneSettings& settings;
  uint32_t columns, rows;
  std::atomic<uint32_t> nextBand{0};
};

void PlaneEncoder::DecideBands(Job& job, Scratch& scratch) {
  const uint32_t bw = job.columns;
  for (uint32_t b; (b = job.nextBand.fetch_add(1)) * 2 < job.rows;) {
    for (uint32_t r = 2 * b; r < std::min(job.rows, 2 * b + 2); ++r) {
      Candidate** row = chosen_.data() + size_t{r} * bw;
      for (uint32_t c = 0; c < bw; ++c) {
        ChooseBlock(job.source, job.previous, c * 8, r * 8, job.settings, scratch, row[c]);
        // The second row of a band: its 16x16 areas may be drawn scaled.
        if ((r & 1) && (c & 1)) {
          Candidate** above = row - bw;
          const double blocks =
              above[c - 1]->cost + above[c]->cost + row[c - 1]->cost + row[c]->cost;
          isScaled_[size_t{r - 1} * bw + c - 1] = TryScaled(
              job.source, (c - 1) * 8, (r - 1) * 8, job.settings, scratch, above[c - 1], blocks);
        }
      }
    }
  }
}

void PlaneEncoder::Encode(const PlaneView& source, const PlaneView* previous, uint8_t* recon,
                          const PlaneSettings& settings, bool oldLayout, VideoBitWriter& out,
                          BlockTally* tally, WorkerPool* workers) {
  const uint32_t bw = source.width / 8, bh = source.height / 8;
  const size_t blocks = size_t{bw} * bh;
  const uint32_t threads = workers ? workers->size() : 1;
  if (pool_.size() != blocks + threads) {
    pool_.clear();
    pool_.resize(blocks + threads);
    scratch_.clear();
  }
  chosen_.resize(blocks);
  while (scratch_.size() < threads) scratch_.push_back(std::make_unique<Scratch>());
  std::swap(lastFrameVectors_, frameVectors_);
  if (lastFrameVectors_.size() != blocks) lastFrameVectors_.assign(blocks, MotionVector{});
  if (!writer_ || writerWidth_ != source.width || writerOldLayout_ != oldLayout) {
    writer_ = std::make_unique<PlaneWriter>(source.width, oldLayout);
    writerWidth_ = source.width;
    writerOldLayout_ = oldLayout;
  }

  PlaneWriter& w = *writer_;
  // Each pass but the last learns the value sizes of this very plane for the next.
  for (uint32_t pass = 0;; ++pass) {
    const bool last = pass + 1 >= settings.passes;
    for (size_t i = 0; i < blocks; ++i) chosen_[i] = &pool_[i];
    for (uint32_t t = 0; t < threads; ++t) scratch_[t]->trial = &pool_[blocks + t];
    isScaled_.assign(blocks, 0);
    frameVectors_.assign(blocks, MotionVector{});
    Job job{source, previous, settings, bw, bh};
    if (workers && threads > 1)
      workers->Run([&](uint32_t t) { DecideBands(job, *scratch_[t]); });
    else
      DecideBands(job, *scratch_[0]);

    w.Reset();
    for (uint32_t r = 0; r < bh; ++r) {
      w.NextRow();
      uint8_t* dst = recon + size_t{r} * 8 * source.pitch;
      const size_t first = size_t{r} * bw;
      for (uint32_t c = 0; c < bw; ++c) {
        // A scaled area is coded in the top row and covered in the one below.
        const bool top = isScaled_[first + c], covered = (r & 1) && isScaled_[first - bw + c];
        if (top || covered) {
          if (top) {
            const Candidate& k = *chosen_[first + c];
            k.Replay(w);
            CopyBlock(k.recon, kCandidatePitch, dst + c * 8, source.pitch, 16);
            if (tally && last) ++tally->scaled[k.kind];
          } else {
            WriteScaledCover(w);
          }
          ++c;
          continue;
        }
        const Candidate& k = *chosen_[first + c];
        k.Replay(w);
        CopyBlock(k.recon, kCandidatePitch, dst + c * 8, source.pitch, 8);
        if (tally && last) ++tally->plain[k.kind];
      }
    }
    ChooseTrees(w, treeScratch_);
    if (last) break;
    costs_.Learn(w);
  }
  w.FinishInto(out);
  costs_.Learn(w);
}

}  // namespace zelk::enc
