#include "sdk/decode/video/plane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "plane_rig.h"
#include "sdk/encode/video/blockwriter.h"

namespace zelk {
namespace {

using enc::PixelRun;
using test::kUntouched;
using test::PlaneRig;
using test::PreviousPixel;

// Expected 8x8 (or 16x16) content at (x0, y0) given as a function of the position in the block.
void ExpectArea(const PlaneRig& rig, uint32_t x0, uint32_t y0, uint32_t size,
                const std::function<int(uint32_t, uint32_t)>& want) {
  for (uint32_t r = 0; r < size; ++r)
    for (uint32_t c = 0; c < size; ++c)
      ASSERT_EQ(rig.At(x0 + c, y0 + r), static_cast<uint8_t>(want(c, r)))
          << "at " << x0 + c << "," << y0 + r;
}

void ExpectUntouched(const PlaneRig& rig, uint32_t x0, uint32_t y0) {
  ExpectArea(rig, x0, y0, 8, [](uint32_t, uint32_t) { return kUntouched; });
}

TEST(DecodePlane, SkipOnlyPlaneCopiesThePictureAndCountsEveryBlock) {
  PlaneRig rig(32, 24);
  enc::PlaneWriter w(32);
  for (int row = 0; row < 3; ++row) {
    w.NextRow();
    for (int b = 0; b < 4; ++b) enc::WriteSkip(w);
  }
  rig.Decode(w);
  EXPECT_EQ(rig.unchanged, 12u);
  EXPECT_EQ(rig.dest, rig.prev);
}

TEST(DecodePlane, PictureBlocksDrawTheirValues) {
  PlaneRig rig(48, 8);
  enc::PlaneWriter w(48);
  w.NextRow();
  enc::WriteFill(w, 77);
  const uint8_t rows[8] = {0x0F, 0x00, 0xFF, 0x81, 0x01, 0x80, 0x55, 0xAA};
  enc::WritePattern(w, 10, 200, rows);
  uint8_t raw[64];
  for (int i = 0; i < 64; ++i) raw[i] = static_cast<uint8_t>(3 * i + 5);
  enc::WriteRaw(w, raw);
  // Runs of 16 pixels along order 5: its first 32 positions are the left half.
  enc::WriteRun(w, 5, {{16, true, {1}}, {16, true, {2}}, {16, true, {3}}, {16, true, {4}}});
  // Runs adding up to 63 along order 7 (rows, snaking): the last pixel takes one more colour.
  std::vector<uint8_t> distinct;
  for (int i = 0; i < 15; ++i) distinct.push_back(static_cast<uint8_t>(100 + i));
  enc::WriteRun(w, 7, {{16, true, {50}}, {15, false, distinct}, {16, true, {60}}, {16, true, {70}}},
                99);
  enc::WriteFill(w, 5);
  rig.Decode(w);

  ExpectArea(rig, 0, 0, 8, [](uint32_t, uint32_t) { return 77; });
  ExpectArea(rig, 8, 0, 8, [&](uint32_t c, uint32_t r) { return (rows[r] >> c) & 1 ? 200 : 10; });
  ExpectArea(rig, 16, 0, 8, [&](uint32_t c, uint32_t r) { return raw[r * 8 + c]; });
  ExpectArea(rig, 24, 0, 8, [](uint32_t c, uint32_t r) {
    return c < 4 ? (r < 4 ? 1 : 2) : (r < 4 ? 3 : 4);  // order 5: 4x4 quarters, column first
  });
  ExpectArea(rig, 32, 0, 8, [](uint32_t c, uint32_t r) {
    const uint32_t k = r * 8 + ((r & 1) ? 7 - c : c);  // index along the snake
    if (k < 16) return 50;
    if (k < 31) return static_cast<int>(100 + k - 16);
    if (k < 47) return 60;
    return k < 63 ? 70 : 99;
  });
  ExpectArea(rig, 40, 0, 8, [](uint32_t, uint32_t) { return 5; });
}

TEST(DecodePlane, TransformBlocksFromDcAlone) {
  PlaneRig rig(32, 8);
  enc::PlaneWriter w(32);
  w.NextRow();
  int16_t coeffs[64] = {};
  coeffs[0] = 800;  // intra q0: (((800 * 65536) >> 11) + 127) >> 8 = 100
  enc::WriteIntra(w, coeffs, 0);
  coeffs[0] = -80;  // inter q0: (-2560 + 127) >> 8 = -10
  enc::WriteInter(w, 2, 0, coeffs, 0);
  int8_t residue[64] = {};
  residue[0] = -3;
  residue[9] = 40;
  residue[63] = 127;
  enc::WriteResidueBlock(w, -8, 0, 10, residue);
  coeffs[0] = 8;  // a DC of 8 gives 1 in every pixel
  enc::WriteIntra(w, coeffs, 0);
  rig.Decode(w);
  ExpectArea(rig, 0, 0, 8, [](uint32_t, uint32_t) { return 100; });
  ExpectArea(rig, 8, 0, 8, [](uint32_t c, uint32_t r) { return PreviousPixel(8 + c + 2, r) - 10; });
  ExpectArea(rig, 16, 0, 8,
             [&](uint32_t c, uint32_t r) { return PreviousPixel(8 + c, r) + residue[r * 8 + c]; });
  ExpectArea(rig, 24, 0, 8, [](uint32_t, uint32_t) { return 1; });
}

TEST(DecodePlane, MotionBlocksCopyWithinTheLinearBound) {
  PlaneRig rig(32, 16);
  enc::PlaneWriter w(32);
  w.NextRow();
  enc::WriteMotion(w, 0, -1);  // before the plane: nothing copied
  enc::WriteMotion(w, 3, 2);
  enc::WriteMotion(w, 0, 0);
  enc::WriteMotion(w, 1, 0);  // the source starts at column 25 and ends in column 32 = next row
  w.NextRow();
  enc::WriteMotion(w, -1, 0);  // starts in the last column of the row above
  enc::WriteSkip(w);
  enc::WriteSkip(w);
  enc::WriteMotion(w, 1, 0);  // past the last full block position: nothing copied
  rig.Decode(w);
  const auto linear = [&](ptrdiff_t offset) { return rig.prev[offset]; };
  ExpectUntouched(rig, 0, 0);
  ExpectArea(rig, 8, 0, 8, [](uint32_t c, uint32_t r) { return PreviousPixel(11 + c, 2 + r); });
  ExpectArea(rig, 16, 0, 8, [](uint32_t c, uint32_t r) { return PreviousPixel(16 + c, r); });
  ExpectArea(rig, 24, 0, 8, [&](uint32_t c, uint32_t r) { return linear(r * 32 + 25 + c); });
  ExpectArea(rig, 0, 8, 8, [&](uint32_t c, uint32_t r) { return linear((8 + r) * 32 - 1 + c); });
  ExpectUntouched(rig, 24, 8);
}

TEST(DecodePlane, ScaledBlocksDrawAtDoubleSize) {
  PlaneRig rig(96, 16);
  enc::PlaneWriter w(96);
  w.NextRow();
  enc::WriteFill(w, 42, true);
  const uint8_t rows[8] = {0x0F, 0x33, 0, 0xFF, 1, 2, 4, 8};
  enc::WritePattern(w, 1, 2, rows, true);
  uint8_t raw[64];
  for (int i = 0; i < 64; ++i) raw[i] = static_cast<uint8_t>(i);
  enc::WriteRaw(w, raw, true);
  enc::WriteRun(w, 5, {{16, true, {1}}, {16, true, {2}}, {16, true, {3}}, {16, true, {4}}}, -1,
                true);
  int16_t coeffs[64] = {};
  coeffs[0] = 800;
  enc::WriteIntra(w, coeffs, 0, true);
  enc::WriteScaledEmpty(w, 7);  // draws nothing, still covers 16 pixels
  w.NextRow();
  for (int b = 0; b < 6; ++b) enc::WriteScaledCover(w);
  rig.Decode(w, 1);

  ExpectArea(rig, 0, 0, 16, [](uint32_t, uint32_t) { return 42; });
  ExpectArea(rig, 16, 0, 16,
             [&](uint32_t c, uint32_t r) { return (rows[r / 2] >> (c / 2)) & 1 ? 2 : 1; });
  ExpectArea(rig, 32, 0, 16, [&](uint32_t c, uint32_t r) { return raw[r / 2 * 8 + c / 2]; });
  ExpectArea(rig, 48, 0, 16,
             [](uint32_t c, uint32_t r) { return c < 8 ? (r < 8 ? 1 : 2) : (r < 8 ? 3 : 4); });
  ExpectArea(rig, 64, 0, 16, [](uint32_t, uint32_t) { return 100; });
  ExpectArea(rig, 80, 0, 16, [](uint32_t, uint32_t) { return kUntouched; });
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(rig.map[i], 1) << i;
}

TEST(DecodePlane, ScaledBlocksThatCannotFitTakeOneStep) {
  // 24 rows: the third block row cannot hold a 16x16 area; the sub-type is used up, nothing is
  // drawn or marked, and the walk moves on by 8 so the next type is read at column 8. At the end
  // of a row, fewer than 16 pixels left also take the single step without a sub-type.
  PlaneRig rig(40, 24);
  enc::PlaneWriter w(40);
  for (int row = 0; row < 2; ++row) {
    w.NextRow();
    if (row == 0) {
      enc::WriteFill(w, 7, true);
    } else {
      enc::WriteScaledCover(w);
    }
    enc::WriteSkip(w);
    enc::WriteSkip(w);
    enc::WriteScaledCover(w);  // at column 32 with 8 pixels left
  }
  w.NextRow();
  enc::WriteFill(w, 50, true);  // sub-type 6 used up, colour 50 not taken
  enc::WriteFill(w, 60);        // read at column 8: takes 50
  enc::WriteSkip(w);
  enc::WriteSkip(w);
  enc::WriteSkip(w);
  rig.Decode(w, 1);
  ExpectArea(rig, 0, 0, 16, [](uint32_t, uint32_t) { return 7; });
  ExpectUntouched(rig, 32, 0);
  ExpectUntouched(rig, 0, 16);
  ExpectArea(rig, 8, 16, 8, [](uint32_t, uint32_t) { return 50; });
  EXPECT_EQ(rig.map[rig.mapStride * 1 + 0], 1);  // the fill at column 8
}

TEST(DecodePlane, SecondRowOfAScaledAreaReadsNoSubType) {
  PlaneRig rig(16, 32);
  enc::PlaneWriter w(16);
  w.NextRow();
  enc::WriteFill(w, 50, true);
  w.NextRow();
  enc::WriteScaledCover(w);
  w.NextRow();
  enc::WriteFill(w, 70, true);
  w.NextRow();
  enc::WriteScaledCover(w);
  rig.Decode(w);
  ExpectArea(rig, 0, 0, 16, [](uint32_t, uint32_t) { return 50; });
  ExpectArea(rig, 0, 16, 16, [](uint32_t, uint32_t) { return 70; });
}

TEST(DecodePlane, MarksAndUnchangedCounts) {
  // Luma-style map (step 1): two 8-pixel blocks per map byte, map rows every second block row.
  PlaneRig rig(48, 24);
  enc::PlaneWriter w(48);
  w.NextRow();
  enc::WriteMotion(w, 0, 0);  // equals a skip but marks and is not counted
  enc::WriteSkip(w);          // its area was marked by the left half: not counted
  enc::WriteSkip(w);
  enc::WriteSkip(w);
  enc::WriteBadType(w, 10);  // decodes nothing, marks nothing
  enc::WriteSkip(w);
  w.NextRow();
  for (int b = 0; b < 5; ++b) enc::WriteSkip(w);
  enc::WriteFill(w, 1);
  w.NextRow();
  enc::WriteSkip(w);
  enc::WriteFill(w, 1);
  for (int b = 0; b < 4; ++b) enc::WriteSkip(w);
  rig.Decode(w, 1);
  EXPECT_EQ(rig.map, (std::vector<uint8_t>{1, 0, 1, 1, 0, 0}));
  // Row 0: 3 counted (x 16, 24, 40). Row 1: x 0 and 8 fall on the marked byte 0; 16, 24, 32
  // count. Row 2: both skips at x 0 and x 16.. : x 0 counts before the fill marks byte 0.
  EXPECT_EQ(rig.unchanged, 3u + 3u + 1u + 4u);
  ExpectUntouched(rig, 32, 0);
  ExpectArea(rig, 40, 8, 8, [](uint32_t, uint32_t) { return 1; });
}

// Long skip runs, whole skipped rows (gathered into one copy when rows have no padding) and runs
// that start on either half of a map byte count and copy exactly as block-by-block walking would.
TEST(DecodePlane, LongSkipRunsCountAndCopyAsSingleBlocks) {
  constexpr uint32_t kBlocks = 50, kRows = 4;
  // Per block row, the blocks that are not skips: a fill, or (negative) a type that decodes and
  // marks nothing, so that the next run starts on the second half of an unmarked map byte.
  const std::vector<std::vector<int>> others = {{}, {}, {-4}, {21, 22, 40, -46}};
  const auto kind = [&](uint32_t by, uint32_t bx) {
    for (int o : others[by]) {
      if (static_cast<uint32_t>(o < 0 ? -o : o) == bx) return o < 0 ? 'b' : 'f';
    }
    return 's';
  };
  for (uint32_t step : {1u, 2u}) {
    for (uint32_t padding : {0u, 16u}) {
      SCOPED_TRACE(testing::Message() << "step " << step << " padding " << padding);
      PlaneRig rig(8 * kBlocks, 8 * kRows, 8 * kBlocks + padding);
      rig.mapStride = step == 1 ? kBlocks / 2 : kBlocks;
      const uint32_t mapRows = step == 1 ? kRows / 2 : kRows;
      rig.map.assign(size_t{rig.mapStride} * mapRows, 0);
      for (size_t i = 0; i < rig.map.size(); ++i) rig.map[i] = (i * 7) % 5 == 0;
      std::vector<uint8_t> model = rig.map;
      uint32_t counted = 0;
      enc::PlaneWriter w(8 * kBlocks);
      for (uint32_t by = 0; by < kRows; ++by) {
        w.NextRow();
        const size_t row = size_t{step == 1 ? by / 2 : by} * rig.mapStride;
        for (uint32_t bx = 0; bx < kBlocks; ++bx) {
          uint8_t& mark = model[row + (step == 1 ? bx / 2 : bx)];
          switch (kind(by, bx)) {
            case 'f':
              enc::WriteFill(w, 9);
              mark = 1;
              break;
            case 'b':
              enc::WriteBadType(w, 10);
              break;
            default:
              enc::WriteSkip(w);
              counted += mark == 0;
          }
        }
      }
      rig.Decode(w, step);
      EXPECT_EQ(rig.unchanged, counted);
      EXPECT_EQ(rig.map, model);
      for (uint32_t y = 0; y < 8 * kRows; ++y) {
        for (uint32_t x = 0; x < rig.pitch; ++x) {
          const char k = x < 8 * kBlocks ? kind(y / 8, x / 8) : 'b';
          const int want = k == 'b' ? kUntouched : k == 'f' ? 9 : PreviousPixel(x, y);
          ASSERT_EQ(rig.At(x, y), want) << x << "," << y;
        }
      }
    }
  }
}

TEST(DecodePlane, ChromaMapStepMarksOneByteEachBlock) {
  PlaneRig rig(16, 16);
  enc::PlaneWriter w(16);
  w.NextRow();
  enc::WriteSkip(w);
  enc::WriteFill(w, 3);
  w.NextRow();
  enc::WriteFill(w, 4);
  enc::WriteSkip(w);
  rig.mapStride = 2;
  rig.map.assign(4, 0);
  rig.Decode(w, 2);
  EXPECT_EQ(rig.map, (std::vector<uint8_t>{0, 1, 1, 0}));
  EXPECT_EQ(rig.unchanged, 2u);
}

TEST(DecodePlane, UsedUpBundlesHandOutFromTheFifthByte) {
  PlaneRig rig(64, 16);
  enc::PlaneWriter w(64);
  w.NextRow();
  for (int b = 0; b < 6; ++b) enc::WriteFill(w, static_cast<uint8_t>(10 + b));
  // Fills with no colour of their own. The chunk is used up, so the first goes back to the fifth
  // value; that leaves the position before the chunk's end, so the second takes the sixth.
  enc::WriteBadType(w, 6);
  enc::WriteBadType(w, 6);
  w.NextRow();
  // No later colours: the count 0 exhausts the bundle and every fill takes the fifth value.
  enc::WriteBadType(w, 6);
  enc::WriteBadType(w, 6);
  rig.Decode(w);
  ExpectArea(rig, 48, 0, 8, [](uint32_t, uint32_t) { return 14; });
  ExpectArea(rig, 56, 0, 8, [](uint32_t, uint32_t) { return 15; });
  ExpectArea(rig, 0, 8, 8, [](uint32_t, uint32_t) { return 14; });
  ExpectArea(rig, 8, 8, 8, [](uint32_t, uint32_t) { return 14; });
  ExpectUntouched(rig, 16, 8);  // no block types left
}

TEST(DecodePlane, NothingIsDecodedOnceTheWordPositionReachesTheDataEnd) {
  PlaneRig rig(16, 8);
  enc::PlaneWriter w(16);
  w.NextRow();
  enc::WriteFill(w, 1);
  enc::WriteFill(w, 2);
  const size_t end = rig.Decode(w, 0, false, 0, 4);
  ExpectUntouched(rig, 0, 0);
  ExpectUntouched(rig, 8, 0);
  EXPECT_GE(end, 4u);
}

TEST(DecodePlane, InPlaceDecodingReadsPixelsAlreadyReplaced) {
  PlaneRig rig(24, 8);
  enc::PlaneWriter w(24);
  w.NextRow();
  enc::WriteFill(w, 9);
  enc::WriteMotion(w, -8, 0);  // copies the fill just drawn
  enc::WriteSkip(w);
  rig.Decode(w, 0, true);
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 24; ++x)
      ASSERT_EQ(rig.prev[y * 24 + x], x < 16 ? 9 : PreviousPixel(x, y)) << x << "," << y;
}

TEST(DecodePlane, ReturnsTheWordAfterTheLastBitConsumed) {
  PlaneRig rig(16, 8);
  enc::PlaneWriter w(16);
  w.NextRow();
  enc::WriteFill(w, 1);
  enc::WriteFill(w, 2);
  const size_t bits = w.Finish().BitCount();
  EXPECT_EQ(rig.Decode(w), (bits + 31) / 32 * 4);
}

TEST(DecodePlane, TreesOfEveryFormDriveTheBundleValues) {
  PlaneRig rig(32, 8);
  enc::PlaneWriter w(32);
  enc::TreeSpec merged{enc::TreeSpec::kMerged, 13, {}, {}};
  for (uint8_t i = 0; i < 16; ++i) merged.order[i] = static_cast<uint8_t>(15 - i);
  const enc::TreeSpec listed{enc::TreeSpec::kListed, 8, {9, 6, 3}, {}};
  for (uint32_t b : {kBundleBlockTypes, kBundleColours, kBundleRuns}) w.SetTree(b, merged);
  for (uint32_t h = 0; h < 16; ++h) w.SetColourContextTree(h, h % 2 ? listed : merged);
  w.SetTree(kBundlePatterns, listed);
  w.NextRow();
  const uint8_t rows[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  enc::WritePattern(w, 0x12, 0xF3, rows);
  enc::WriteFill(w, 0x9A);
  std::vector<uint8_t> colours;
  for (int i = 0; i < 16; ++i) colours.push_back(static_cast<uint8_t>(i * 17));
  enc::WriteRun(
      w, 0,
      {{1, true, {1}}, {16, false, colours}, {16, true, {2}}, {16, true, {3}}, {15, true, {4}}});
  enc::WriteMotion(w, -1, 0);
  rig.Decode(w);
  ExpectArea(rig, 0, 0, 8,
             [&](uint32_t c, uint32_t r) { return (rows[r] >> c) & 1 ? 0xF3 : 0x12; });
  ExpectArea(rig, 8, 0, 8, [](uint32_t, uint32_t) { return 0x9A; });
  EXPECT_EQ(rig.At(16, 0), 1);  // order 0 runs down the columns
  EXPECT_EQ(rig.At(16, 1), 0);  // colours[0]
  EXPECT_EQ(rig.At(17, 7), 17 * 7);
  EXPECT_EQ(rig.At(23, 0), 4);
  ExpectArea(rig, 24, 0, 8, [](uint32_t c, uint32_t r) { return PreviousPixel(23 + c, r); });
}

}  // namespace
}  // namespace zelk
