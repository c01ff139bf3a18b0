#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "sdk/decode/video/dct.h"
#include "sdk/encode/video/enc/candidate.h"
#include "tests/decode/video/dct_streams.h"
#include "tests/decode/video/plane_rig.h"

namespace {

using namespace zelk::enc;
using zelk::test::PlaneRig;

// Pictures to code: a smooth one, and one of noise and hard edges.
uint8_t Smooth(uint32_t x, uint32_t y) {
  return static_cast<uint8_t>(60 + x * 2 + y + 20 * std::sin(x * 0.2 + y * 0.1));
}

uint8_t Textured(uint32_t x, uint32_t y) {
  const uint8_t edge = ((x / 5 + y / 3) & 1) ? 200 : 40;
  const uint32_t noise = (x * 73856093u ^ y * 19349663u) * 2654435761u >> 27;  // 0 to 31
  return static_cast<uint8_t>(edge + noise);
}

struct Picture {
  uint32_t width, height;
  std::vector<uint8_t> pixels;
  Picture(uint32_t w, uint32_t h, uint8_t (*pattern)(uint32_t, uint32_t))
      : width(w), height(h), pixels(size_t{w} * h) {
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) pixels[y * w + x] = pattern(x, y);
  }
  const uint8_t* At(uint32_t x, uint32_t y) const { return pixels.data() + y * width + x; }
};

BlockContext Context(const Picture& pic, const PlaneRig& rig, uint32_t x, uint32_t y, double lambda,
                     int dx = 0, int dy = 0) {
  BlockContext ctx{};
  ctx.source = pic.At(x, y);
  ctx.sourcePitch = pic.width;
  ctx.previousPlane = rig.prev.data();
  ctx.planeWidth = rig.width;
  ctx.planeHeight = rig.height;
  ctx.planePitch = rig.pitch;
  ctx.x = x;
  ctx.y = y;
  ctx.dx = dx;
  ctx.dy = dy;
  ctx.prediction = rig.prev.data() + (int(y) + dy) * int(rig.pitch) + int(x) + dx;
  ctx.lambda = lambda;
  ctx.quantMin = 0;
  ctx.quantMax = 15;
  return ctx;
}

double Psnr(uint32_t sse, uint32_t pixels) {
  return sse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * pixels / sse);
}

// The quantiser index is the last 4 of a transform candidate's direct bits.
uint32_t QuantOf(const Candidate& c) {
  const auto bytes = c.bits.Bytes();
  zelk::VideoBitReader r = zelk::test::ReaderOver(bytes);
  int16_t block[64];
  zelk::ZelkReadDctCoeffs(&r, block);
  return r.Read(4);
}

// A plane of every candidate kind, at several lambdas, decodes to exactly the reconstructions
// the candidates report. The previous picture is the rig's; the source is it moved and noisy.
TEST(DctCandidates, PlaneOfCandidatesDecodesToTheirReconstructions) {
  for (double lambda : {0.5, 20.0, 400.0}) {
    PlaneRig rig(64, 48);
    Picture pic(64, 48, Textured);
    for (uint32_t y = 0; y < 48; ++y)
      for (uint32_t x = 0; x < 64; ++x)
        if ((x / 8 + y / 8) % 2)
          pic.pixels[y * 64 + x] = static_cast<uint8_t>(rig.prev[(y ^ 1) * 64 + x] + x % 3);

    std::vector<uint8_t> expected(rig.prev.size(), zelk::test::kUntouched);
    PlaneWriter w(64);
    Candidate c;
    for (uint32_t y = 0; y < 48; y += 8) {
      w.NextRow();
      for (uint32_t x = 0; x < 64;) {
        const int dy = y == 0 ? 1 : -1;
        const BlockContext ctx = Context(pic, rig, x, y, lambda, (x / 8) % 3 == 0 ? 0 : 1, dy);
        const uint32_t kind = (x / 8 + y / 8) % 4;
        if ((y & 8) && x < 16) {
          WriteScaledCover(w);  // the lower half of the scaled area above
          x += 16;
          continue;
        }
        bool made;
        if (x == 0)
          made = MakeScaledIntraCandidate(ctx, c);
        else if (kind == 0)
          made = MakeIntraCandidate(ctx, c);
        else if (kind == 1)
          made = MakeInterCandidate(ctx, c);
        else
          made = MakeResidueCandidate(ctx, c);
        ASSERT_TRUE(made);
        const uint32_t size = c.scaled ? 16 : 8;
        for (uint32_t r = 0; r < size; ++r)
          for (uint32_t col = 0; col < size; ++col)
            expected[(y + r) * 64 + x + col] = c.recon[r * kCandidatePitch + col];
        c.Replay(w);
        x += size;
      }
    }
    rig.Decode(w);
    ASSERT_EQ(rig.dest, expected) << "lambda " << lambda;
  }
}

// The smooth picture moved left by a pixel, with a little noise: what an inter block at dx = 1
// predicts well from the smooth picture.
uint8_t Moved(uint32_t x, uint32_t y) {
  const int noise = int((x * 2654435761u ^ y * 40503u) >> 29) - 3;  // -3 to 4
  return static_cast<uint8_t>(Smooth(x + 1, y) + noise);
}

// Quality and size track lambda: fine coding is close to the source on smooth and textured
// blocks alike; a larger lambda never buys more bits or less distortion, and the sweep takes the
// quantiser from fine to coarse.
TEST(DctCandidates, QualityAndSizeFollowLambda) {
  struct Case {
    const char* name;
    uint8_t (*pattern)(uint32_t, uint32_t);
    bool (*make)(const BlockContext&, Candidate&);
    double finePsnr;  // at the smallest lambda
  };
  for (const Case& k : {Case{"smooth", Smooth, MakeIntraCandidate, 45.0},
                        Case{"textured", Textured, MakeIntraCandidate, 38.0},
                        Case{"moved", Moved, MakeInterCandidate, 45.0}}) {
    PlaneRig rig(32, 32);
    for (uint32_t i = 0; i < 32 * 32; ++i) rig.prev[i] = Smooth(i % 32, i / 32);
    Picture pic(32, 32, k.pattern);
    for (uint32_t y = 0; y < 32; y += 16) {
      for (uint32_t x = 0; x < 32; x += 16) {
        uint32_t lastBits = ~0u, lastDistortion = 0, finest = 15, coarsest = 0;
        for (double lambda = 0.1; lambda < 20000; lambda *= 2) {
          const BlockContext ctx = Context(pic, rig, x, y, lambda, 1, 0);
          Candidate c;
          ASSERT_TRUE(k.make(ctx, c));
          if (lambda == 0.1) {
            EXPECT_GE(Psnr(c.distortion, 64), k.finePsnr) << k.name;
          }
          EXPECT_LE(c.estimatedBits, lastBits) << k.name << " lambda " << lambda;
          EXPECT_GE(c.distortion, lastDistortion) << k.name << " lambda " << lambda;
          lastBits = c.estimatedBits;
          lastDistortion = c.distortion;
          finest = std::min(finest, QuantOf(c));
          coarsest = std::max(coarsest, QuantOf(c));
        }
        EXPECT_LE(finest, 2u) << k.name;
        EXPECT_GE(coarsest, 10u) << k.name;
      }
    }
  }
}

// The residue candidate codes a difference it can afford whole, with the smallest limit that
// still reads all of it, and cuts one that needs more updates than a limit allows; the decoder
// reads both back to the reported pixels.
TEST(DctCandidates, ResidueLimitFollowsTheUpdatesItAffords) {
  constexpr int kAnyCut = 1000;
  struct Case {
    const char* name;
    int spread;  // differences up to this size, every pixel
    double lambda;
    bool lossless;  // whether the whole difference is coded
    int limit;      // -1: one below the updates of the whole difference; kAnyCut: not checked
  };
  for (const Case& k : {Case{"small", 3, 0.01, true, -1}, Case{"large", 100, 0.01, false, kAnyCut},
                        Case{"expensive", 3, 1e6, false, 0}}) {
    PlaneRig rig(8, 8);
    std::mt19937 rng(5);
    Picture pic(8, 8, Smooth);
    for (uint32_t i = 0; i < 64; ++i) {
      const int v = rig.prev[i] + int(rng() % (2 * k.spread + 1)) - k.spread;
      pic.pixels[i] = static_cast<uint8_t>(std::clamp(v, 0, 255));
    }
    Candidate c;
    ASSERT_TRUE(MakeResidueCandidate(Context(pic, rig, 0, 0, k.lambda), c));
    EXPECT_EQ(c.distortion == 0, k.lossless) << k.name;
    const auto bytes = c.bits.Bytes();
    zelk::VideoBitReader r = zelk::test::ReaderOver(bytes);
    const uint32_t limit = r.Read(7);
    int updates = 0;
    for (uint32_t i = 0; i < 64; ++i)
      updates += std::popcount(uint32_t(std::abs(pic.pixels[i] - rig.prev[i])));
    if (k.limit == kAnyCut) {
      EXPECT_GT(updates, 128) << k.name;  // more than any limit reads
    } else {
      EXPECT_EQ(int(limit), k.limit < 0 ? updates - 1 : k.limit) << k.name;
    }

    PlaneWriter w(8);
    w.NextRow();
    c.Replay(w);
    rig.Decode(w);
    for (uint32_t i = 0; i < 64; ++i) {
      ASSERT_EQ(rig.dest[i], c.recon[(i / 8) * kCandidatePitch + i % 8]) << k.name << " " << i;
    }
  }
}

// The decoder does not clamp: a bright block with dark corners must not come back with pixels
// wrapped past 255 or 0, at any lambda. A scaled block aims at the means of its squares.
TEST(DctCandidates, TransformBlocksDoNotWrapAtTheEnds) {
  PlaneRig rig(16, 16);
  Picture pic(16, 16, [](uint32_t x, uint32_t y) -> uint8_t {
    return x + y < 3 ? 0 : (x > 12 && y > 12 ? 0 : 255);
  });
  auto aim = [&](uint32_t x, uint32_t y, bool scaled) {
    if (!scaled) return int(*pic.At(x, y));
    const uint8_t* p = pic.At(x & ~1u, y & ~1u);
    return (p[0] + p[1] + p[16] + p[17] + 2) / 4;
  };
  for (double lambda : {1.0, 30.0, 1000.0}) {
    Candidate c;
    for (auto make : {MakeIntraCandidate, MakeScaledIntraCandidate}) {
      ASSERT_TRUE(make(Context(pic, rig, 0, 0, lambda), c));
      const uint32_t size = c.scaled ? 16 : 8;
      for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
          ASSERT_LT(std::abs(int(c.recon[y * kCandidatePitch + x]) - aim(x, y, c.scaled)), 128)
              << "lambda " << lambda << " scaled " << c.scaled << " at " << x << "," << y;
    }
  }
}

// Where a type cannot code the block it says so: no prediction for the inter types, a scaled
// area in the second block row of a pair or past the plane's edge, a quantiser range with no
// index in it.
TEST(DctCandidates, RefuseWhatTheyCannotCode) {
  PlaneRig rig(32, 24);
  Picture pic(32, 24, Smooth);
  BlockContext noPrediction = Context(pic, rig, 8, 8, 10);
  noPrediction.prediction = nullptr;
  BlockContext reversed = Context(pic, rig, 0, 0, 10);
  reversed.quantMin = 9;
  reversed.quantMax = 8;
  Candidate c;
  EXPECT_FALSE(MakeInterCandidate(noPrediction, c));
  EXPECT_FALSE(MakeResidueCandidate(noPrediction, c));
  EXPECT_TRUE(MakeIntraCandidate(noPrediction, c));
  EXPECT_FALSE(MakeScaledIntraCandidate(Context(pic, rig, 0, 8, 10), c));   // second row
  EXPECT_FALSE(MakeScaledIntraCandidate(Context(pic, rig, 24, 0, 10), c));  // 8 columns left
  EXPECT_FALSE(MakeScaledIntraCandidate(Context(pic, rig, 0, 16, 10), c));  // 8 rows left
  EXPECT_TRUE(MakeScaledIntraCandidate(Context(pic, rig, 8, 0, 10), c));
  for (auto make : {MakeIntraCandidate, MakeScaledIntraCandidate, MakeInterCandidate}) {
    EXPECT_FALSE(make(reversed, c));
  }
}

}  // namespace
