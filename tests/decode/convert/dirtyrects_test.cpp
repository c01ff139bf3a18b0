// Dirty rectangles from change maps set up by hand.
#include "sdk/decode/convert/dirtyrects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/nuvmem.h"
#include "sdk/decode/clock/zelkclock.h"
#include "tests/decode/convert/dirtyrects_fixture.h"

namespace zelk::testing {
namespace {

using Rects = std::vector<ZelkRect>;

struct CoverCase {
  const char* name;
  uint32_t width, height, mode;
  uint32_t bufferFlags;
  std::vector<Block> marked;
  std::vector<ZelkRect> expected;
};

class DirtyRectCover : public ::testing::TestWithParam<CoverCase> {};

TEST_P(DirtyRectCover, GivesTheExpectedRectangles) {
  const CoverCase& c = GetParam();
  DirtyMovie movie(c.width, c.height, c.mode);
  movie.Mark(c.marked);
  EXPECT_EQ(movie.Get(c.bufferFlags), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Maps, DirtyRectCover,
    ::testing::Values(
        CoverCase{"OneBlock", 640, 480, 0, 0, {{3, 2}}, {{48, 32, 16, 16}}},
        CoverCase{"NothingChanged", 640, 480, 0, 0, {}, {}},
        // The top/bottom split saves as much and loses the tie.
        CoverCase{"OppositeCorners",
                  640,
                  480,
                  0,
                  0,
                  {{0, 0}, {39, 29}},
                  {{0, 0, 16, 16}, {624, 464, 16, 16}}},
        CoverCase{"StretchedKeepsTheBoundingBox",
                  640,
                  480,
                  0,
                  BufferStretched,
                  {{0, 0}, {39, 29}},
                  {{0, 0, 640, 480}}},
        // The left half is found first, the output is ordered top to bottom.
        CoverCase{"SortedByRowThenColumn",
                  640,
                  480,
                  0,
                  0,
                  {{0, 29}, {39, 0}},
                  {{624, 0, 16, 16}, {0, 464, 16, 16}}},
        // The right strip is split again on the second pass.
        CoverCase{"SplitsTheBestRectangleAgain",
                  640,
                  480,
                  0,
                  0,
                  {{0, 0}, {39, 0}, {39, 29}},
                  {{0, 0, 16, 16}, {624, 0, 16, 16}, {624, 464, 16, 16}}},
        // A split that saves nothing is not made: a solid area stays one rectangle.
        CoverCase{"SolidAreaStaysWhole",
                  640,
                  480,
                  0,
                  0,
                  {{2, 1}, {3, 1}, {2, 2}, {3, 2}},
                  {{32, 16, 32, 32}}},
        CoverCase{"DoubledRowsInMode1", 640, 480, 1, 0, {{0, 5}}, {{0, 160, 16, 32}}},
        CoverCase{"ClippedToAnOddWidth", 630, 480, 0, 0, {{39, 0}}, {{624, 0, 6, 16}}},
        CoverCase{"ClippedAfterDoubling", 630, 470, 4, 0, {{39, 29}}, {{1248, 928, 12, 12}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ModeCase {
  uint32_t mode;
  ZelkRect expected;
};

class DirtyRectScaling : public ::testing::TestWithParam<ModeCase> {};

TEST_P(DirtyRectScaling, ScalesByTheConversionsMode) {
  DirtyMovie movie(640, 480, GetParam().mode);
  movie.Mark({3, 2});
  EXPECT_EQ(movie.Get(), Rects{GetParam().expected});
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DirtyRectScaling,
    ::testing::Values(ModeCase{0, {48, 32, 16, 16}}, ModeCase{1, {48, 64, 16, 32}},
                      ModeCase{2, {48, 64, 16, 32}}, ModeCase{3, {96, 32, 32, 16}},
                      ModeCase{4, {96, 64, 32, 32}}, ModeCase{5, {96, 64, 32, 32}},
                      ModeCase{6, {48, 32, 16, 16}}, ModeCase{7, {48, 32, 16, 16}}));

bool Covers(const Rects& rects, uint32_t col, uint32_t row) {
  const int32_t x = int32_t(col * 16), y = int32_t(row * 16);
  for (const ZelkRect& r : rects) {
    if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return true;
  }
  return false;
}

int64_t OrderKey(const ZelkRect& r) {
  return int64_t(r.y) * 65536 + r.x;
}

// Random maps: at most eight block-aligned rectangles inside the picture, in order, that
// together cover every changed block.
TEST(DirtyRects, RandomMapsAreCoveredInOrder) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    const uint32_t width = 16 + uint32_t(rng() % 400), height = 16 + uint32_t(rng() % 300);
    DirtyMovie movie(width, height);
    const uint32_t cols = (width + 15) / 16, rows = (height + 15) / 16;
    const uint32_t marks = uint32_t(rng() % 40);
    for (uint32_t i = 0; i < marks; ++i) {
      movie.Mark({uint32_t(rng() % cols), uint32_t(rng() % rows)});
    }
    const Rects rects = movie.Get();
    ASSERT_LE(rects.size(), 8u);
    EXPECT_EQ(rects.empty(), marks == 0);
    for (size_t i = 0; i < rects.size(); ++i) {
      const ZelkRect& r = rects[i];
      EXPECT_TRUE(r.x % 16 == 0 && r.y % 16 == 0 && r.width > 0 && r.height > 0) << r;
      EXPECT_LE(uint32_t(r.x + r.width), width) << r;
      EXPECT_LE(uint32_t(r.y + r.height), height) << r;
      if (i > 0) {
        EXPECT_LT(OrderKey(rects[i - 1]), OrderKey(r));
      }
    }
    for (uint32_t row = 0; row < rows; ++row) {
      for (uint32_t col = 0; col < cols; ++col) {
        if (movie.Marked(col, row)) {
          EXPECT_TRUE(Covers(rects, col, row)) << "block " << col << ", " << row;
        }
      }
    }
  }
}

TEST(DirtyRects, ManyScatteredBlocksStopAtEightRectangles) {
  DirtyMovie movie(640, 480);
  for (uint32_t row = 0; row < 30; row += 4) {
    for (uint32_t col = 0; col < 40; col += 5) movie.Mark({col, row});
  }
  EXPECT_EQ(movie.Get().size(), 8u);
}

// A conversion that doubled more than the movie's own mode: what lies beyond the picture keeps
// no extent instead of a negative one.
TEST(DirtyRects, NothingBeyondThePictureIsCopied) {
  DirtyMovie movie(640, 480);
  movie.record()->lastConvertFlags = 4u << ConvertScaleShift;
  movie.Mark({{3, 2}, {39, 29}});
  EXPECT_EQ(movie.Get(), (Rects{{96, 64, 32, 32}, {1248, 928, 0, 0}}));
}

TEST(DirtyRects, ShrinkLooksOnlyInsideItsRectangle) {
  DirtyMovie movie(640, 480);
  movie.Mark({{1, 1}, {10, 10}});
  const ChangeMapView map{movie.record()->changeMapLast, movie.record()->blockStride};
  ZelkRect out{1, 2, 3, 4};
  EXPECT_EQ(ShrinkToChanges(ZelkRect{32, 32, 128, 128}, &out, map), 0);
  EXPECT_EQ(out, (ZelkRect{1, 2, 3, 4}));
  EXPECT_EQ(ShrinkToChanges(ZelkRect{0, 0, 64, 64}, &out, map), 1);
  EXPECT_EQ(out, (ZelkRect{16, 16, 16, 16}));
}

// What the gates return; the map holds one changed block.
struct GateCase {
  const char* name;
  bool nullMovie;
  uint32_t bufferFlags, openFlags, lateTest;
  int32_t expected;
};

class DirtyRectGates : public ::testing::TestWithParam<GateCase> {};

TEST_P(DirtyRectGates, DecideWhetherAnythingIsCopied) {
  const GateCase& c = GetParam();
  DirtyMovie movie(640, 480);
  movie.Mark({3, 2});
  movie.record()->openFlags = c.openFlags;
  movie.record()->lastLateTest = c.lateTest;
  EXPECT_EQ(ZelkGetDirtyRects(c.nullMovie ? nullptr : movie.handle(), c.bufferFlags), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, DirtyRectGates,
    ::testing::Values(
        GateCase{"NoMovie", true, 0, 0, kLateShown, 0},
        GateCase{"DirectBuffer", false, BufferDirect, 0, kLateShown, 0},
        GateCase{"Shown", false, 0, 0, kLateShown, 1},
        GateCase{"SkippedForLateness", false, 0, 0, kLateSkipped, 0},
        GateCase{"SkippedButCallerNeverSkips", false, ConvertNeverSkip, 0, kLateSkipped, 1},
        GateCase{"SkippedButMovieNeverSkips", false, 0, ConvertNeverSkip, kLateSkipped, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DirtyRects, WithoutAMapTheWholePictureIsCopied) {
  DirtyMovie movie(630, 470, 1);
  movie.record()->changeMapLast = nullptr;
  EXPECT_EQ(movie.Get(), (Rects{{0, 0, 630, 940}}));
  EXPECT_EQ(movie.record()->dirtyRectCount, 1);
}

TEST(DirtyRects, ComputedOncePerFrame) {
  DirtyMovie movie(640, 480);
  movie.Mark({3, 2});
  ASSERT_EQ(movie.Get(), (Rects{{48, 32, 16, 16}}));
  movie.Mark({39, 29});  // a change the cached result must not see
  EXPECT_EQ(movie.Get(), (Rects{{48, 32, 16, 16}}));
  movie.NextFrame();
  movie.Mark({39, 29});
  EXPECT_EQ(movie.Get(), (Rects{{624, 464, 16, 16}}));
}

TEST(DirtyRects, FirstCallStartsChangeTracking) {
  DirtyMovie movie(640, 480);
  ZelkMovie* m = movie.record();
  m->changeMapA = m->changeMapB = m->changeMapLast = nullptr;
  m->memoryUsed = 1000;
  EXPECT_EQ(movie.Get(), (Rects{{0, 0, 640, 480}}));
  ASSERT_NE(m->changeMapA, nullptr);
  EXPECT_EQ(m->changeMapB, m->changeMapA);
  EXPECT_TRUE(std::all_of(m->changeMapA, m->changeMapA + m->changeMapSize + 16,
                          [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(m->memoryUsed, 1000 + m->changeMapSize + 16);
  EXPECT_EQ(m->changedPercent, 100u);
  EXPECT_EQ(m->lastChangedPercent, 100u);
  uint8_t* map = m->changeMapA;
  movie.Get();  // tracking is started once
  EXPECT_EQ(m->changeMapA, map);
  NuvFree(map);
}

}  // namespace
}  // namespace zelk::testing
