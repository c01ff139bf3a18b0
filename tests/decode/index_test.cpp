#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "sdk/decode/zelkformat.h"

namespace zelk {
namespace {

std::vector<uint8_t> Index(std::initializer_list<uint32_t> entries) {
  std::vector<uint8_t> out;
  for (uint32_t e : entries) {
    for (int b = 0; b < 4; ++b) out.push_back(uint8_t(e >> (8 * b)));
  }
  return out;
}

// Scans entries as a movie of entries.size() - 1 frames.
bool Scan(std::initializer_list<uint32_t> entries, uint32_t wholeFps, IndexSummary* out) {
  const std::vector<uint8_t> index = Index(entries);
  return ScanFrameIndex(index.data(), uint32_t(entries.size() - 1), wholeFps, out);
}

TEST(WholeFramesPerSecond, RoundsAndIsAtLeastOne) {
  struct Case {
    uint32_t rate, div, whole;
  } const cases[] = {
      {25, 1, 25}, {30000, 1001, 30}, {24000, 1001, 24},         {5, 2, 3},
      {1, 2, 1},   {1, 3, 1},         {0xFFFFFFFF, 2, 1u << 31},  // rounding must not wrap the
                                                                  // numerator
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WholeFramesPerSecond(c.rate, c.div), c.whole) << c.rate << "/" << c.div;
  }
}

TEST(ScanFrameIndex, EntriesMustStrictlyIncreaseAsRawWords) {
  IndexSummary s;
  EXPECT_TRUE(Scan({100, 200, 300}, 25, &s));
  // The same offset twice, key bit on the first only: an empty packet between them.
  EXPECT_FALSE(Scan({101, 100, 300}, 25, &s));
  EXPECT_FALSE(Scan({100, 100, 300}, 25, &s));
  EXPECT_FALSE(Scan({100, 200, 200}, 25, &s));  // the end entry counts too
  EXPECT_FALSE(Scan({300, 200, 400}, 25, &s));
  // Key bit compared with the offset: 100 then 100|1 still increases as raw words.
  EXPECT_TRUE(Scan({100, 101, 300}, 25, &s));
}

TEST(ScanFrameIndex, OnlyEntriesUpToFrameCountAreChecked) {
  // Reserved slots after the end entry may hold anything.
  const std::vector<uint8_t> index = Index({100, 200, 300, 0, 7});
  IndexSummary s;
  EXPECT_TRUE(ScanFrameIndex(index.data(), 2, 25, &s));
}

TEST(ScanFrameIndex, PeakSecondIsTheFirstLargestRunOfWholeFrames) {
  IndexSummary s;
  // w = 2: spans e2-e0 = 30, e3-e1 = 50, e4-e2 = 50; the first 50 wins. Runs start at frames
  // 0 to n - w - 1 only, so the large last frame (e5 - e3 = 940) is in none of them.
  ASSERT_TRUE(Scan({0, 10, 30, 60, 80, 1000}, 2, &s));
  EXPECT_EQ(s.peakSecondBytes, 50u);
  EXPECT_EQ(s.peakSecondFrame, 1u);
}

TEST(ScanFrameIndex, PeakSpansUseRawWordsWithTheirKeyBits) {
  IndexSummary s;
  ASSERT_TRUE(Scan({1, 100, 201, 300}, 1, &s));
  EXPECT_EQ(s.peakSecondBytes, 101u);  // 201 - 100, against 100 - 1 = 99
  EXPECT_EQ(s.peakSecondFrame, 1u);
}

TEST(ScanFrameIndex, MovieOfASecondOrLessIsScaledToOneSecond) {
  IndexSummary s;
  // Three frames at 25 fps, 300 bytes: 300 * 25 / 3.
  ASSERT_TRUE(Scan({1000, 1100, 1200, 1300}, 25, &s));
  EXPECT_EQ(s.peakSecondBytes, 2500u);
  EXPECT_EQ(s.peakSecondFrame, 0u);
  // Exactly w frames also counts as short.
  ASSERT_TRUE(Scan({0, 10, 40}, 2, &s));
  EXPECT_EQ(s.peakSecondBytes, 40u);
  EXPECT_EQ(s.peakSecondFrame, 0u);
}

TEST(ScanFrameIndex, ShortMovieScalingDoesNotWrap) {
  IndexSummary s;
  // 200,000,000 bytes in two frames at 25 fps: the product passes 32 bits, the quotient does not.
  ASSERT_TRUE(Scan({1000, 100001000, 200001000}, 25, &s));
  EXPECT_EQ(s.peakSecondBytes, 2500000000u);
  // One frame of 3 GB at 60 fps has no 32-bit peak: it saturates.
  ASSERT_TRUE(Scan({1000, 3000001000u}, 60, &s));
  EXPECT_EQ(s.peakSecondBytes, 0xFFFFFFFFu);
}

TEST(ScanFrameIndex, AllKeyFramesNeedsTheBitOnEveryFrame) {
  IndexSummary s;
  ASSERT_TRUE(Scan({101, 201, 301, 400}, 25, &s));
  EXPECT_TRUE(s.allKeyFrames);
  ASSERT_TRUE(Scan({101, 200, 301, 401}, 25, &s));
  EXPECT_FALSE(s.allKeyFrames);
}

}  // namespace
}  // namespace zelk
