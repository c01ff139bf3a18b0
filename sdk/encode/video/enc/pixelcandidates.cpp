#include "sdk/encode/video/enc/pixelcandidates.h"

#include <algorithm>
#include <cmath>

#include "sdk/decode/video/runscan.h"
#include "sdk/encode/video/enc/blockmath.h"

namespace zelk::enc {

namespace {

// A row's runs bundle holds 48 values per block on average.
constexpr uint32_t kMaxRuns = 48;

// Rows and columns first, then the zig-zags and the blocked orders.
constexpr uint8_t kOrderPreference[16] = {7, 0, 5, 15, 10, 3, 1, 4, 9, 6, 2, 8, 11, 12, 13, 14};

void Finish(const PixelSource& src, const uint8_t pixels[64], Candidate& out) {
  if (src.scaled) {
    Upsample8(pixels, out.recon, kCandidatePitch);
  } else {
    for (uint32_t r = 0; r < 8; ++r)
      std::copy_n(pixels + 8 * r, 8, out.recon + r * kCandidatePitch);
  }
  ScoreCandidate(out, src.source, src.pitch, src.lambda);
}

}  // namespace

void MakeFillCandidate(const PixelSource& src, Candidate& out) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < 64; ++i) sum += src.block[i];
  const auto colour = static_cast<uint8_t>((sum + 32) / 64);
  out.Reset(kFillBlock, src.scaled);
  WriteFill(out, colour, src.scaled);
  uint8_t pixels[64];
  std::fill_n(pixels, 64, colour);
  Finish(src, pixels, out);
}

bool MakePatternCandidate(const PixelSource& src, Candidate& out) {
  const auto [lo, hi] = std::minmax_element(src.block, src.block + 64);
  if (*lo == *hi) return false;
  // Two-means from the extremes: a few rounds settle on ordinary blocks.
  uint32_t c0 = *lo, c1 = *hi;
  uint8_t rows[8];
  for (int round = 0; round < 3; ++round) {
    const uint32_t threshold = c0 + c1;  // compare 2p with c0 + c1
    uint32_t sum[2] = {}, count[2] = {};
    std::fill_n(rows, 8, 0);
    for (uint32_t i = 0; i < 64; ++i) {
      const uint32_t side = 2u * src.block[i] > threshold;
      sum[side] += src.block[i];
      ++count[side];
      rows[i / 8] |= uint8_t(side << (i % 8));
    }
    if (count[0]) c0 = (sum[0] + count[0] / 2) / count[0];
    if (count[1]) c1 = (sum[1] + count[1] / 2) / count[1];
  }
  out.Reset(kPatternBlock, src.scaled);
  WritePattern(out, uint8_t(c0), uint8_t(c1), rows, src.scaled);
  uint8_t pixels[64];
  for (uint32_t i = 0; i < 64; ++i) pixels[i] = uint8_t((rows[i / 8] >> (i % 8)) & 1 ? c1 : c0);
  Finish(src, pixels, out);
  return true;
}

void MakeRawCandidate(const PixelSource& src, Candidate& out) {
  out.Reset(kRawBlock, src.scaled);
  WriteRaw(out, src.block, src.scaled);
  Finish(src, src.block, out);
}

namespace {

// One order's runs, painted into `pixels` (block positions). Single-colour runs take pixels
// within `tolerance` of each other; the rest go one colour each. Returns false past kMaxRuns.
bool PlanRuns(const uint8_t* block, uint32_t orderIndex, uint32_t tolerance, bool scaled,
              Candidate& out, uint8_t pixels[64]) {
  const uint8_t* order = RunScan[orderIndex];
  uint8_t seq[64];
  for (uint32_t k = 0; k < 64; ++k) seq[k] = block[order[k]];
  out.Reset(kRunBlock, scaled);
  if (scaled) {
    out.Value(kBundleBlockTypes, kScaledBlock);
    out.Value(kBundleSubBlockTypes, kRunBlock);
  } else {
    out.Value(kBundleBlockTypes, kRunBlock);
  }
  out.bits.Put(orderIndex, 4);
  // The length of the single-colour run that starts at k.
  auto sameRun = [&](uint32_t k) {
    uint32_t lo = seq[k], hi = seq[k], n = 1;
    while (k + n < 64 && n < 16) {
      const uint32_t v = seq[k + n];
      if (std::max(hi, v) - std::min(lo, v) > tolerance) break;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
      ++n;
    }
    return n;
  };
  uint32_t k = 0, runs = 0;
  while (64 - k > 1) {
    if (++runs > kMaxRuns) return false;
    uint32_t n = sameRun(k);
    if (n >= 2) {
      uint32_t sum = 0;
      for (uint32_t i = 0; i < n; ++i) sum += seq[k + i];
      const auto colour = static_cast<uint8_t>((sum + n / 2) / n);
      out.Value(kBundleRuns, int(n - 1));
      out.bits.PutBit(1);
      out.Value(kBundleColours, colour);
      for (uint32_t i = 0; i < n; ++i) pixels[order[k + i]] = colour;
    } else {
      // Pixels one colour each up to where a single-colour run of three starts.
      n = 1;
      while (k + n < 64 && n < 16 && sameRun(k + n) < 3) ++n;
      out.Value(kBundleRuns, int(n - 1));
      out.bits.PutBit(0);
      for (uint32_t i = 0; i < n; ++i) {
        out.Value(kBundleColours, seq[k + i]);
        pixels[order[k + i]] = seq[k + i];
      }
    }
    k += n;
  }
  if (k == 63) {  // the last pixel of the order takes one more colour
    out.Value(kBundleColours, seq[63]);
    pixels[order[63]] = seq[63];
  }
  return true;
}

}  // namespace

bool MakeRunCandidate(const PixelSource& src, uint32_t orders, Candidate& trial, Candidate& out) {
  // A run may stray from its colour by what a few bits are worth in squared error.
  const auto tolerance = static_cast<uint32_t>(std::min(24.0, std::sqrt(src.lambda) * 0.5));
  bool found = false;
  for (uint32_t i = 0; i < std::min<uint32_t>(orders, 16); ++i) {
    uint8_t pixels[64];
    if (!PlanRuns(src.block, kOrderPreference[i], tolerance, src.scaled, trial, pixels)) continue;
    Finish(src, pixels, trial);
    if (!found || trial.cost < out.cost) {
      out = trial;
      found = true;
    }
  }
  return found;
}

}  // namespace zelk::enc
