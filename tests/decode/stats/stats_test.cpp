// The statistics: the realtime window over the snapshot rings, the summary's formulas, and the
// conversion interval that every playback call closes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "decode/clock/clock_fixture.h"
#include "decode/movie_fixture.h"
#include "sdk/decode/zelkmovie.h"
#include "sdk/decode/stats/zelkstats.h"

namespace zelk::test {
namespace {

// Per finished frame each ring's running total grows by this much (the time ring by 40 ms).
constexpr uint32_t kGrowth[kStatRingCount] = {40, 3, 20, 5, 2, 7, 11};

uint32_t IndexWord(const std::vector<uint8_t>& movie, uint32_t i) {
  const uint32_t tracks = GetLe32(movie.data() + 40);
  return GetLe32(movie.data() + 44 + 12 * tracks + 4 * i);
}

class Stats : public testing::Test {
 protected:
  void Open(uint32_t frames) {
    MovieRecipe r;
    r.frames = frames;
    r.videoBytes = 100;
    movie_ = MakeMovie(r);
    h_ = ZelkOpenMovie(movie_.data(), ZELK_OPEN_FROM_MEMORY);
    ASSERT_NE(h_, nullptr) << ZelkGetError();
    m_ = MovieOf(h_);
    ASSERT_EQ(m_->statRingSize, 25u);
  }
  void TearDown() override {
    if (h_) ZelkCloseMovie(h_);
  }
  // Snapshots of `count` finished frames ending with frame `last`, as the decode epilogue takes
  // them: each ring entry one step back from the previous. The totals start near the 32-bit
  // wrap, which the differences must survive.
  void FinishFrames(uint32_t count, uint32_t last) {
    for (uint32_t j = 0; j < count; ++j) {
      m_->statRingPos = m_->statRingPos == 0 ? int32_t(m_->statRingSize) - 1 : m_->statRingPos - 1;
      for (uint32_t r = 0; r < kStatRingCount; ++r)
        m_->statRings[r][m_->statRingPos] = 0xFFFFFF00u + kGrowth[r] * (frames_ + j);
    }
    frames_ += count;
    m_->framesDecoded = frames_;
    m_->prevFrameNum = last;
  }

  FakeClock clock_{1000};
  std::vector<uint8_t> movie_;
  HZELK h_ = nullptr;
  ZelkMovie* m_ = nullptr;
  uint32_t frames_ = 0;
};

TEST_F(Stats, RealtimeWindowCoversUpToARingLessOneFrames) {
  Open(120);
  struct Case {
    uint32_t last, frames;
  };
  // Near the start the window is one frame shorter than the frames finished so far.
  for (const Case c :
       {Case{1, 1}, Case{2, 1}, Case{10, 9}, Case{23, 22}, Case{24, 24}, Case{100, 24}}) {
    FinishFrames(c.last < 30 ? c.last + 1 : 30, c.last);
    RealtimeStats s{};
    ZelkGetRealtime(h_, &s);
    const uint32_t n = c.frames;
    EXPECT_EQ(s.frames, n) << c.last;
    EXPECT_EQ(s.frameNum, c.last);
    EXPECT_EQ(s.windowMs, n * kGrowth[kTimeRing]);
    EXPECT_EQ(s.audioMs, n * kGrowth[kAudioRing]);
    EXPECT_EQ(s.videoMs, n * kGrowth[kVideoRing]);
    EXPECT_EQ(s.blitMs, n * kGrowth[kBlitRing]);
    EXPECT_EQ(s.frameReadMs, n * kGrowth[kFrameReadRing]);
    EXPECT_EQ(s.idleReadMs, n * kGrowth[kIdleReadRing]);
    EXPECT_EQ(s.busyReadMs, n * kGrowth[kBusyReadRing]);
    // Bytes of the window's frames from the raw index words (key bits included), per second.
    const uint64_t bytes = IndexWord(movie_, c.last) - IndexWord(movie_, c.last - n);
    EXPECT_EQ(s.dataRate, uint32_t(bytes * 25 / n)) << c.last;
  }
}

TEST_F(Stats, RealtimeReportsTheRatesAndTheReadAheadNow) {
  Open(10);
  ZelkSetFrameRate(50, 2);
  FinishFrames(4, 3);
  m_->frameRate = 50;
  m_->frameRateDiv = 2;
  m_->io.bufferUsable = 123456;
  m_->io.bufferUsed = 654;
  RealtimeStats s{};
  ZelkGetRealtime(h_, &s);
  EXPECT_EQ(s.frameRate, 50u);
  EXPECT_EQ(s.frameRateDiv, 2u);
  EXPECT_EQ(s.bufferUsable, 123456u);
  EXPECT_EQ(s.bufferUsed, 654u);
  // The data rate keeps to the file's own frame rate.
  const uint64_t bytes = IndexWord(movie_, 3) - IndexWord(movie_, 1);
  EXPECT_EQ(s.dataRate, uint32_t(bytes * 25 / 2));
}

// Frames that finished within the same millisecond still give a window of 1 ms.
TEST_F(Stats, RealtimeWindowTimeIsAtLeastOne) {
  Open(10);
  FinishFrames(5, 4);
  for (uint32_t k = 0; k < m_->statRingSize; ++k) m_->statRings[kTimeRing][k] = 777;
  RealtimeStats s{};
  ZelkGetRealtime(h_, &s);
  EXPECT_EQ(s.frames, 3u);
  EXPECT_EQ(s.windowMs, 1u);
}

// Before the first finished frame the rings hold nothing and the movie's last frame is the
// open's "no frame": an empty window, nothing read from the index.
TEST_F(Stats, RealtimeBeforeTheFirstFrameIsAnEmptyWindow) {
  Open(10);
  ASSERT_EQ(m_->prevFrameNum, kNoFrame);
  RealtimeStats s;
  std::memset(&s, 0xAB, sizeof(s));
  ZelkGetRealtime(h_, &s);
  EXPECT_EQ(s.frames, 1u);
  EXPECT_EQ(s.windowMs, 1u);
  EXPECT_EQ(s.videoMs, 0u);
  EXPECT_EQ(s.dataRate, 0u);
  EXPECT_EQ(s.frameRate, 25u);

  std::memset(&s, 0xAB, sizeof(s));
  ZelkGetRealtime(nullptr, &s);
  EXPECT_EQ(s.frames, 0xABABABABu);
  ZelkGetRealtime(h_, nullptr);
  ZelkGetSummary(h_, nullptr);
}

TEST_F(Stats, SummaryIsASnapshotOfTheWholeRun) {
  Open(10);
  ZelkMovie& m = *m_;
  m.firstFrameTime = 400;
  m.framesDecoded = 9;
  m.skippedBlits = 4;
  m.soundResyncs = 2;
  m.blitMs = 31;
  m.videoMs = 32;
  m.audioMs = 33;
  m.openMs = 17;
  m.slowestFrameMs = 90;
  m.slowestFrame = 6;
  m.secondSlowestMs = 70;
  m.secondSlowestFrame = 2;
  m.io.frameReadMs = 41;
  m.io.idleReadMs = 42;
  m.io.busyReadMs = 43;
  m.io.bufferSize = 0x41000;
  m.io.bufferHighWater = 0x30000;
  PlaybackSummary s;
  std::memset(&s, 0xAB, sizeof(s));
  ZelkGetSummary(h_, &s);

  const uint32_t frameBytes = uint32_t(movie_.size()) - 8 - (IndexWord(movie_, 0) & ~1u);
  const PlaybackSummary want = {64,
                                48,
                                600,
                                25,
                                1,
                                25,
                                1,
                                17,
                                10,
                                9,
                                0,
                                4,
                                2,
                                31,
                                41,
                                32,
                                33,
                                42,
                                43,
                                0,  // nothing read through a provider
                                90,
                                70,
                                6,
                                2,
                                uint32_t(uint64_t(frameBytes) * 25 / 10),
                                frameBytes / 10,
                                m.memoryUsed,
                                0x41000,
                                0x30000,
                                m.peakSecondBytes,
                                1};
  EXPECT_EQ(std::memcmp(&s, &want, sizeof(s)), 0);
  for (size_t i = 0; i < sizeof(s) / 4; ++i)
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(&s)[i], reinterpret_cast<const uint32_t*>(&want)[i])
        << "field " << i;

  // Nothing is reset: a later call sees the run grow.
  FakeClock::now = 1500;
  ZelkGetSummary(h_, &s);
  EXPECT_EQ(s.totalMs, 1100u);
  EXPECT_EQ(s.skippedBlits, 4u);
}

TEST_F(Stats, SummaryReadSpeed) {
  Open(4);
  struct Case {
    uint32_t bytes, ms, speed;
  };
  for (const Case c : {
           Case{0, 0, 0}, Case{5000, 0, 5000000}, Case{5000, 9, 500000},  // 1000 ÷ 10 first
           Case{5000, 998, 5000},                                         // 1000 ÷ 999 is 1
           Case{5000, 999, 5000},                                         // 1000 ÷ 1000
           Case{3000000, 2000, 1500000},
           Case{4000000000u, 1000, 4000000000u},  // the product needs 64 bits
       }) {
    m_->io.bytesRead = c.bytes;
    m_->io.readMs = c.ms;
    PlaybackSummary s{};
    ZelkGetSummary(h_, &s);
    EXPECT_EQ(s.readSpeed, c.speed) << c.bytes << " in " << c.ms;
  }
}

// The busiest second is reported from frame 1.
TEST(StatsPeak, SummaryPeakFrameCountsFromOne) {
  FakeClock clock(1000);
  for (const uint32_t bigFrom : {0u, 10u}) {
    enc::MovieSpec layout = MovieRecipe::DefaultSpec();
    std::vector<enc::FrameSpec> frames(60);
    for (uint32_t k = 0; k < frames.size(); ++k)
      frames[k].video.assign(k >= bigFrom && k < bigFrom + 25 ? 2000 : 100, uint8_t(k));
    const std::vector<uint8_t> movie = enc::WriteMovie(layout, frames);
    HZELK h = ZelkOpenMovie(movie.data(), ZELK_OPEN_FROM_MEMORY);
    ASSERT_NE(h, nullptr) << ZelkGetError();
    PlaybackSummary s{};
    ZelkGetSummary(h, &s);
    EXPECT_EQ(s.peakFrame, bigFrom + 1);
    EXPECT_EQ(s.peakDataRate, IndexWord(movie, bigFrom + 25) - IndexWord(movie, bigFrom));
    ZelkCloseMovie(h);
  }
}

// A frame count times frame-rate denominator that wraps to 0 in 32 bits gives no average rate
// instead of a division fault.
TEST(StatsAverage, WrappedDivisorGivesNoAverageRate) {
  enc::MovieSpec layout = MovieRecipe::DefaultSpec();
  layout.frameRateDiv = 0x80000000u;
  std::vector<enc::FrameSpec> frames(2);
  for (auto& f : frames) f.video.assign(100, 1);
  const std::vector<uint8_t> movie = enc::WriteMovie(layout, frames);
  HZELK h = ZelkOpenMovie(movie.data(), ZELK_OPEN_FROM_MEMORY);
  ASSERT_NE(h, nullptr) << ZelkGetError();
  PlaybackSummary s{};
  ZelkGetSummary(h, &s);
  EXPECT_EQ(s.averageDataRate, 0u);
  EXPECT_EQ(s.averageFrameSize, (uint32_t(movie.size()) - 8 - (IndexWord(movie, 0) & ~1u)) / 2);
  ZelkCloseMovie(h);
}

// The wait test, the step, the pause and both statistics calls end the time spent converting;
// the mark a finished decode leaves (and 0) is no open interval.
TEST_F(Stats, EveryPlaybackCallClosesTheConversionInterval) {
  Open(10);
  m_->framesDecoded = 1;
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"wait", [&] { ZelkShouldWait(h_); }},
      {"advance", [&] { ZelkAdvanceFrame(h_); }},
      {"pause", [&] { ZelkPause(h_, 0); }},
      {"realtime",
       [&] {
         RealtimeStats s;
         ZelkGetRealtime(h_, &s);
       }},
      {"summary",
       [&] {
         PlaybackSummary s;
         ZelkGetSummary(h_, &s);
       }},
  };
  for (const auto& [name, call] : calls) {
    for (const uint32_t mark : {kBlitNone, kBlitAfterDecode}) {
      m_->blitStart = mark;
      m_->blitMs = 100;
      call();
      EXPECT_EQ(m_->blitMs, 100u) << name;
      EXPECT_EQ(m_->blitStart, mark) << name;
    }
    m_->blitStart = FakeClock::now - 5;
    call();
    EXPECT_EQ(m_->blitMs, 105u) << name;
    EXPECT_EQ(m_->blitStart, 0u) << name;
  }
}

}  // namespace
}  // namespace zelk::test
