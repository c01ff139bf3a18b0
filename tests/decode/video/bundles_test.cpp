#include "sdk/decode/video/bundles.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "sdk/encode/bitwriter.h"
#include "sdk/encode/video/bundlewriter.h"

namespace zelk {
namespace {

constexpr uint32_t kWidth = 64;

TEST(BundleLimits, CountWidthsAndMaxCountsFollowThePlaneWidth) {
  const BundleLimits luma = ComputeBundleLimits(1024);
  const uint32_t lumaBits[9] = {10, 10, 14, 11, 10, 10, 10, 10, 13};
  const uint32_t lumaMax[9] = {640, 576, 8704, 1536, 640, 640, 640, 640, 6656};
  const BundleLimits chroma = ComputeBundleLimits(512);
  const uint32_t chromaBits[9] = {10, 10, 13, 10, 10, 10, 10, 10, 12};
  const uint32_t chromaMax[9] = {576, 544, 4608, 1024, 576, 576, 576, 576, 3584};
  for (uint32_t i = 0; i < kBundleCount; ++i) {
    EXPECT_EQ(luma.countBits[i], lumaBits[i]) << i;
    EXPECT_EQ(luma.maxCount[i], lumaMax[i]) << i;
    EXPECT_EQ(chroma.countBits[i], chromaBits[i]) << i;
    EXPECT_EQ(chroma.maxCount[i], chromaMax[i]) << i;
  }
}

// A plane's bundle state read from a stream that starts with all trees in the identity form.
void WriteIdentityTrees(enc::VideoBitWriter& w) {
  for (uint32_t i = 0; i < 23; ++i) w.Put(0, 4);
}

class BundleRig {
 public:
  void Start(const enc::VideoBitWriter& w, size_t dataEnd = ~size_t{0}, bool oldLayout = false) {
    bytes_ = w.Bytes();
    dataEnd_ = dataEnd;
    oldLayout_ = oldLayout;
    const BundleSizes sizes = ComputeBundleSizes(kWidth);
    uint8_t* buffers[kBundleCount];
    for (uint32_t i = 0; i < kBundleCount; ++i) {
      storage_[i].assign(sizes.bytes[i], 0);
      buffers[i] = storage_[i].data();
    }
    StartBundles(&pb, buffers, kWidth);
    r.Start(bytes_.data(), bytes_.size(), 0);
    ReadPlaneTrees(&r, &pb);
  }
  void Refill() { RefillBundles(&r, &pb, dataEnd_, oldLayout_); }
  size_t BitPosition() const { return r.WordPosition() * 8 - r.WordBits(); }
  Bundle& B(uint32_t i) { return pb.bundles[i]; }
  int Value(uint32_t i, uint32_t k) {
    if (i == kBundleDcIntra || i == kBundleDcInter)
      return reinterpret_cast<const int16_t*>(B(i).base)[k];
    if (i == kBundleXOffsets || i == kBundleYOffsets) return static_cast<int8_t>(B(i).base[k]);
    return B(i).base[k];
  }

  PlaneBundles pb;
  VideoBitReader r;

 private:
  std::vector<uint8_t> bytes_;
  std::vector<uint8_t> storage_[kBundleCount];
  size_t dataEnd_ = 0;
  bool oldLayout_ = false;
};

const BundleLimits kLimits = ComputeBundleLimits(kWidth);

void PutCount(enc::VideoBitWriter& w, uint32_t bundle, uint32_t n) {
  w.Put(n, kLimits.countBits[bundle]);
}

TEST(BundleRefill, ValuesOfEveryCodingRoundTripAcrossRows) {
  std::mt19937 rng(11);
  enc::VideoBitWriter w;
  WriteIdentityTrees(w);
  BundleRig rig;
  enc::PlaneTrees trees;
  std::vector<int> rows[2][kBundleCount];
  for (auto& row : rows) {
    for (uint32_t b = 0; b < kBundleCount; ++b) {
      const uint32_t n = 1 + rng() % 40;
      for (uint32_t k = 0; k < n; ++k) {
        int v = static_cast<int>(rng() % 16);
        if (b == kBundleBlockTypes || b == kBundleSubBlockTypes) v = k % 7 < 4 ? 2 : v % 12;
        if (b == kBundleColours || b == kBundlePatterns) v = static_cast<int>(rng() % 256);
        if (b == kBundleXOffsets || b == kBundleYOffsets) v = static_cast<int>(rng() % 31) - 15;
        if (b == kBundleDcIntra) v = k == 0 ? 2047 : static_cast<int>(rng() % 4000) - 2000;
        if (b == kBundleDcInter) v = static_cast<int>(rng() % 2047) - 1023;
        row[b].push_back(v);
      }
      enc::WriteBundleChunk(w, b, kWidth, trees, row[b], false);
    }
  }
  rig.Start(w);
  for (auto& row : rows) {
    rig.Refill();
    for (uint32_t b = 0; b < kBundleCount; ++b) {
      ASSERT_EQ(rig.B(b).cur, 0u) << b;
      ASSERT_EQ(rig.B(b).end, row[b].size()) << b;
      for (uint32_t k = 0; k < row[b].size(); ++k) ASSERT_EQ(rig.Value(b, k), row[b][k]) << b;
    }
    for (Bundle& b : rig.pb.bundles) b.cur = b.end;  // consumed by the row's blocks
  }
}

TEST(BundleRefill, TypeRepeatCodes) {
  enc::VideoBitWriter w;
  WriteIdentityTrees(w);
  BundleRig rig;
  // A three, then repeat code 13 (eight more threes).
  PutCount(w, kBundleBlockTypes, 9);
  w.PutBit(0);
  w.Put(3, 4);
  w.Put(13, 4);
  // Sub-types: a five, then code 15 (32 copies) with only 9 missing: the chunk ends there, keeps
  // its length, and the next bundle is read right after the code.
  PutCount(w, kBundleSubBlockTypes, 10);
  w.PutBit(0);
  w.Put(5, 4);
  w.Put(15, 4);
  PutCount(w, kBundleColours, 1);
  w.PutBit(1);
  w.Put(0x7, 4);
  w.Put(0xE, 4);
  rig.Start(w);
  rig.Refill();
  ASSERT_EQ(rig.B(kBundleBlockTypes).end, 9u);
  for (uint32_t k = 0; k < 9; ++k) EXPECT_EQ(rig.Value(kBundleBlockTypes, k), 3);
  EXPECT_EQ(rig.B(kBundleSubBlockTypes).cur, 0u);
  EXPECT_EQ(rig.B(kBundleSubBlockTypes).end, 10u);
  EXPECT_EQ(rig.Value(kBundleSubBlockTypes, 0), 5);
  EXPECT_EQ(rig.Value(kBundleSubBlockTypes, 1), 0);
  EXPECT_EQ(rig.B(kBundleColours).end, 1u);
  EXPECT_EQ(rig.Value(kBundleColours, 0), 0x7E);
}

TEST(BundleRefill, BadCountsExhaustForThePlaneAndFullBundlesReadNothing) {
  enc::VideoBitWriter w;
  WriteIdentityTrees(w);
  BundleRig rig;
  PutCount(w, kBundleBlockTypes, 0);
  PutCount(w, kBundleSubBlockTypes, kLimits.maxCount[kBundleSubBlockTypes] + 1);
  for (uint32_t b = kBundleColours; b < kBundleCount; ++b) {
    PutCount(w, b, 2);
    w.PutBit(b != kBundlePatterns);  // all-same flag, where the coding has one
    if (b == kBundleColours) w.Put(0, 8);
    if (b == kBundlePatterns) w.Put(0, 16);
    if (b == kBundleXOffsets || b == kBundleYOffsets || b == kBundleRuns) w.Put(0, 4);
    if (b == kBundleDcIntra) w.Put(0, 11 + 4);
    if (b == kBundleDcInter) w.Put(0, 10 + 4);
  }
  rig.Start(w);
  rig.Refill();
  for (uint32_t b : {kBundleBlockTypes, kBundleSubBlockTypes}) {
    EXPECT_EQ(rig.B(b).cur, 4u);
    EXPECT_EQ(rig.B(b).end, 0u);
  }
  // The others still hold a value each: the next row start reads no bits at all.
  for (uint32_t b = kBundleColours; b < kBundleCount; ++b) rig.B(b).cur = 1;
  const size_t before = rig.BitPosition();
  rig.Refill();
  EXPECT_EQ(rig.BitPosition(), before);
  EXPECT_EQ(rig.B(kBundleBlockTypes).cur, 4u);
}

TEST(BundleRefill, ColoursFollowThePreviousHighNibble) {
  enc::VideoBitWriter w;
  // Context tree for high nibble 0xA: table 0 listed, so it differs from the identity.
  for (uint32_t i = 0; i < 2; ++i) w.Put(0, 4);
  for (uint32_t h = 0; h < 16; ++h) {
    if (h == 0xA) {
      w.Put(1, 4);
      w.PutBit(1);
      w.Put(0, 3);
      w.Put(0xC, 4);  // entry 0 of table 1 (code "0") stands for 0xC
    } else {
      w.Put(0, 4);
    }
  }
  for (uint32_t i = 0; i < 5; ++i) w.Put(0, 4);
  // Colour chunk: all-same flag with one value 0xA3, in its own row.
  PutCount(w, kBundleBlockTypes, 0);
  PutCount(w, kBundleSubBlockTypes, 0);
  PutCount(w, kBundleColours, 1);
  w.PutBit(1);
  w.Put(0xA, 4);
  w.Put(0x3, 4);
  for (uint32_t b = kBundleColours + 1; b < kBundleCount; ++b) PutCount(w, b, 0);
  // Next row: two values; the first high nibble comes from the 0xA tree ("0" = 0xC).
  PutCount(w, kBundleColours, 2);
  w.PutBit(0);
  w.PutBit(0);
  w.Put(0x1, 4);
  w.Put(0x5, 4);  // high nibble 5 with the identity tree of context 0xC
  w.Put(0x9, 4);
  BundleRig reader;
  reader.Start(w);
  reader.Refill();
  EXPECT_EQ(reader.Value(kBundleColours, 0), 0xA3);
  EXPECT_EQ(reader.pb.colour.previousHigh, 0xAu);
  reader.B(kBundleColours).cur = 1;
  reader.Refill();
  EXPECT_EQ(reader.Value(kBundleColours, 0), 0xC1);
  EXPECT_EQ(reader.Value(kBundleColours, 1), 0x59);
}

TEST(BundleRefill, OldLayoutColoursAreSignAndMagnitude) {
  const struct {
    uint32_t coded;
    int stored;
  } cases[] = {{0, 128}, {1, 129}, {129, 127}, {0x7F, 255}, {0xFF, 1}, {0x80, 128}};
  for (const auto& c : cases) {
    enc::VideoBitWriter w;
    WriteIdentityTrees(w);
    BundleRig rig;
    PutCount(w, kBundleBlockTypes, 0);
    PutCount(w, kBundleSubBlockTypes, 0);
    PutCount(w, kBundleColours, 1);
    w.PutBit(1);
    w.Put(c.coded >> 4, 4);
    w.Put(c.coded & 15, 4);
    rig.Start(w, ~size_t{0}, true);
    rig.Refill();
    EXPECT_EQ(rig.Value(kBundleColours, 0), c.stored) << c.coded;
  }
}

TEST(BundleRefill, DcChunksReadGroupsOfEightAndNoSignForZero) {
  enc::VideoBitWriter w;
  WriteIdentityTrees(w);
  BundleRig rig;
  for (uint32_t b = 0; b < kBundleDcIntra; ++b) PutCount(w, b, 0);
  // Intra: 9 values = the start value and one group of 8 (deltas of width 3).
  PutCount(w, kBundleDcIntra, 9);
  w.Put(1000, 11);
  w.Put(3, 4);
  const int deltas[8] = {5, -3, 0, 7, -7, 1, 0, -1};
  for (int d : deltas) {
    w.Put(static_cast<uint32_t>(d < 0 ? -d : d), 3);
    if (d != 0) w.PutBit(d < 0);
  }
  // Inter: start value 0 has no sign bit, and a group of length 0 repeats it.
  PutCount(w, kBundleDcInter, 3);
  w.Put(0, 10);
  w.Put(0, 4);
  PutCount(w, kBundleRuns, 1);
  w.PutBit(1);
  w.Put(9, 4);
  rig.Start(w);
  rig.Refill();
  int v = 1000;
  EXPECT_EQ(rig.Value(kBundleDcIntra, 0), 1000);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(rig.Value(kBundleDcIntra, k + 1), v += deltas[k]);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(rig.Value(kBundleDcInter, k), 0);
  EXPECT_EQ(rig.Value(kBundleRuns, 0), 9);  // read right after: no stray sign bits
}

TEST(BundleRefill, XOffsetsFollowThePositionOfTheYOffsets) {
  enc::VideoBitWriter w;
  WriteIdentityTrees(w);
  BundleRig rig;
  enc::PlaneTrees trees;
  const std::vector<int> none;
  for (uint32_t b = 0; b < kBundleXOffsets; ++b) PutCount(w, b, 0);
  enc::WriteBundleChunk(w, kBundleXOffsets, kWidth, trees, {1, 2}, false);
  enc::WriteBundleChunk(w, kBundleYOffsets, kWidth, trees, {-1, -2, -3, -4}, false);
  for (uint32_t b = kBundleYOffsets + 1; b < kBundleCount; ++b) PutCount(w, b, 0);
  // Second row: only the x offsets ran dry.
  enc::WriteBundleChunk(w, kBundleXOffsets, kWidth, trees, {10, 11, 12}, false);
  rig.Start(w);
  rig.Refill();
  rig.B(kBundleXOffsets).cur = rig.B(kBundleYOffsets).cur = 2;
  rig.Refill();
  EXPECT_EQ(rig.B(kBundleXOffsets).end, 3u);
  EXPECT_EQ(rig.B(kBundleXOffsets).cur, 2u);
  EXPECT_EQ(rig.Value(kBundleXOffsets, rig.B(kBundleXOffsets).cur), 12);
}

TEST(BundleRefill, RunningIntoTheDataEndExhausts) {
  // Symbols whose peek needs a word at the data end exhaust the bundle; so does a DC group length.
  for (uint32_t which : {kBundleRuns, kBundleDcIntra}) {
    enc::VideoBitWriter w;
    WriteIdentityTrees(w);
    BundleRig rig;
    for (uint32_t b = 0; b < which; ++b) PutCount(w, b, 0);
    PutCount(w, which, 200);
    if (which == kBundleRuns) {
      w.PutBit(0);
      for (int k = 0; k < 200; ++k) w.Put(k % 16, 4);
    } else {
      w.Put(5, 11);
      for (int g = 0; g < 25; ++g) w.Put(1, 4 + 8);
    }
    rig.Start(w, 24);
    rig.Refill();
    EXPECT_EQ(rig.B(which).cur, rig.B(which).restart) << which;
    EXPECT_EQ(rig.B(which).end, 0u) << which;
    EXPECT_LE(rig.r.WordPosition(), 32u);
  }
}

}  // namespace
}  // namespace zelk
