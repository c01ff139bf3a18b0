// The playback clock of a movie without sound, driven by a fake millisecond source: due times,
// the wait test, the late test's re-basing, stepping and looping.
#include <gtest/gtest.h>

#include <atomic>

#include "decode/clock/clock_fixture.h"
#include "decode/movie_fixture.h"
#include "sdk/decode/io/zelkiothread.h"
#include "sdk/decode/zelkmovie.h"
#include "sdk/decode/frame/zelksetframe.h"

namespace zelk::test {
namespace {

// A 25-fps movie in memory, opened on the fake clock: its late threshold is 80 ms.
class Clock : public testing::Test {
 protected:
  void SetUp() override {
    MovieRecipe r;
    r.frames = 6;
    movie_ = MakeMovie(r);
    h_ = ZelkOpenMovie(movie_.data(), ZELK_OPEN_FROM_MEMORY);
    ASSERT_NE(h_, nullptr) << ZelkGetError();
    m_ = MovieOf(h_);
    ASSERT_EQ(m_->lateThreshold, 80u);
  }
  void TearDown() override { ZelkCloseMovie(h_); }

  FakeClock clock_{1000};
  std::vector<uint8_t> movie_;
  HZELK h_ = nullptr;
  ZelkMovie* m_ = nullptr;
};

// The frame count times 1000 wraps at 32 bits; the rate and time-scale products do not.
TEST_F(Clock, DecodeIsDueAtTheScaledFrameTimeAfterTheBase) {
  struct Case {
    uint32_t rate, rateDiv, scale, framesAgo, base, due;
  };
  for (const Case c : {
           Case{25, 1, 0x10000, 10, 1000, 1400}, Case{25, 1, 0x8000, 10, 1000, 1200},
           Case{30000, 1001, 0x10000, 3, 1000, 1100},          // 100.1 ms truncated
           Case{25, 1, 0x10000, 4294968, 1000, 1028},          // 4294968000 wraps to 704
           Case{30000, 1001, 0x18000, 100000, 1000, 5005999},  // 3336666 ms × 1.5
           Case{25, 1, 0x10000, 10, 0xFFFFFF00u, 144},         // the due time wraps past 0
       }) {
    m_->frameRate = c.rate;
    m_->frameRateDiv = c.rateDiv;
    m_->tracks[0].rateFactor = c.scale;
    SetClock(m_, c.framesAgo + 5, c.framesAgo, c.base);
    FakeClock::now = c.due - 1;
    EXPECT_EQ(ZelkShouldWait(h_), 1) << c.due;
    FakeClock::now = c.due;
    EXPECT_EQ(ZelkShouldWait(h_), 0) << c.due;
    EXPECT_EQ(m_->clockBaseTime, c.base);
  }
}

TEST_F(Clock, WaitTestLetsTheFirstFrameAndErrorsThrough) {
  SetClock(m_, 0, 0, 5000);  // far in the future
  EXPECT_EQ(ZelkShouldWait(h_), 0);
  m_->paused = 1;  // a paused movie waits even before its first frame
  EXPECT_EQ(ZelkShouldWait(h_), 1);
  m_->paused = 0;
  SetClock(m_, 3, 1, 5000);
  EXPECT_EQ(ZelkShouldWait(h_), 1);
  m_->readError = 1;
  EXPECT_EQ(ZelkShouldWait(h_), 0);
  m_->readError = 0;
  m_->frameRate = 0;  // never waits, never skips
  EXPECT_EQ(ZelkShouldWait(h_), 0);
  EXPECT_EQ(ZelkLateTest(h_, 0), 0);
  EXPECT_EQ(ZelkShouldWait(nullptr), 0);
}

// An unset clock takes the last finished decode as on time now, so the next is one frame away.
TEST_F(Clock, WaitTestSetsAnUnsetBase) {
  SetClock(m_, 5, 0, 0);
  m_->pauseOffset = 77;
  FakeClock::now = 5000;
  EXPECT_EQ(ZelkShouldWait(h_), 1);
  EXPECT_EQ(m_->clockBaseTime, 5000u);
  EXPECT_EQ(m_->clockBaseFrame, 4u);
  EXPECT_EQ(m_->pauseOffset, 0u);
  FakeClock::now = 5040;
  EXPECT_EQ(ZelkShouldWait(h_), 0);
}

// Without sound a movie more than two late thresholds (160 ms) behind starts its clock again.
TEST_F(Clock, FarBehindWithoutSoundClearsTheBase) {
  SetClock(m_, 5, 1, 1000);  // due at 1040
  FakeClock::now = 1040 + 160;
  EXPECT_EQ(ZelkShouldWait(h_), 0);
  EXPECT_EQ(m_->clockBaseTime, 1000u);
  FakeClock::now = 1040 + 161;
  EXPECT_EQ(ZelkShouldWait(h_), 0);
  EXPECT_EQ(m_->clockBaseTime, 0u);
}

// Without sound a late frame is never skipped: the clock moves to the present instead.
TEST_F(Clock, LateTestWithoutSoundRebasesInsteadOfSkipping) {
  struct Case {
    uint32_t late;
    bool rebased;
  };
  for (const Case c : {Case{0, false}, Case{80, false}, Case{81, true}, Case{5000, true}}) {
    SetClock(m_, 7, 1, 1000);  // due at 1040
    m_->pauseOffset = 9;
    FakeClock::now = 1040 + c.late;
    EXPECT_EQ(ZelkLateTest(h_, 0), 0) << c.late;
    EXPECT_EQ(m_->lastLateTest, 1u);
    EXPECT_EQ(m_->clockBaseTime, c.rebased ? FakeClock::now : 1000u) << c.late;
    EXPECT_EQ(m_->clockBaseFrame, 6u);
    EXPECT_EQ(m_->pauseOffset, c.rebased ? 0u : 9u);
  }
  EXPECT_EQ(m_->skippedBlits, 0u);
  EXPECT_EQ(m_->frameSkipped, 0u);
  EXPECT_EQ(m_->consecutiveSkips, 0u);
}

TEST_F(Clock, AdvanceStepsToTheNextFrameAndAfterTheLastToFrameOne) {
  std::vector<uint32_t> frames;
  for (int k = 0; k < 7; ++k) {
    ZelkAdvanceFrame(h_);
    frames.push_back(h_->frameNum);
    EXPECT_EQ(m_->io.foregroundBusy, 0u);
  }
  EXPECT_EQ(frames, (std::vector<uint32_t>{2, 3, 4, 5, 6, 1, 2}));
  EXPECT_EQ(h_->prevFrameNum, 1u);
  EXPECT_EQ(m_->framePacketSize, PacketOf(movie_, 2).size());

  // frameNum never changes under a decode in flight.
  for (uint32_t* slot : {&m_->asyncSlot0, &m_->asyncSlot1}) {
    *slot = 0x300;
    ZelkAdvanceFrame(h_);
    EXPECT_EQ(h_->frameNum, 2u);
    *slot = 0;
  }
  ZelkAdvanceFrame(nullptr);
}

// Frame 1 was marked by the open at 1000; coming back to it more than five minutes later asks
// the next decode to restart the sound and the clock.
TEST_F(Clock, LoopingMoreThanFiveMinutesAfterTheMarkAsksForAResync) {
  ASSERT_EQ(m_->loopTime, 1000u);
  struct Case {
    uint32_t now;
    uint32_t resync, loopTime;
  };
  for (const Case c : {Case{301000, 0, 1000}, Case{301001, 1, 301001}}) {
    ZelkSetFrame(m_, m_->frameCount);
    FakeClock::now = c.now;
    ZelkAdvanceFrame(h_);
    EXPECT_EQ(h_->frameNum, 1u);
    EXPECT_EQ(m_->loopResync, c.resync) << c.now;
    EXPECT_EQ(m_->loopTime, c.loopTime);
  }
}

// A streaming movie told after every step that playback continues at frame 1 (the caller's
// looping bit, which lets the reader rewind once the file is read to its end) reads frame 1
// again after the last and goes on, with and without the IO thread.
TEST(ClockLoop, StreamingMovieLoopsBackToFrameOne) {
  const MovieRecipe r = StreamingRecipe();
  const std::vector<uint8_t> movie = MakeMovie(r);
  const TempFile file(movie);
  for (const uint32_t flags : {0u, ZELK_OPEN_NO_BACKGROUND_IO}) {
    ZelkSetIoBufferSize(1);
    HZELK h = ZelkOpenMovie(file.path(), ZELK_OPEN_IO_BUFFER_SIZE | flags);
    ASSERT_NE(h, nullptr) << ZelkGetError();
    ZelkMovie* m = MovieOf(h);
    ASSERT_EQ(m->fileImage, nullptr);
    for (uint32_t step = 0; step < r.frames + 3; ++step) {
      ZelkWaitFrameRead(m);
      ASSERT_EQ(m->readError, 0u);
      ASSERT_EQ(std::vector<uint8_t>(m->framePacket, m->framePacket + m->framePacketSize),
                PacketOf(movie, h->frameNum))
          << "frame " << h->frameNum << " flags " << flags;
      ZelkAdvanceFrame(h);
      // As the player does while passes remain; the reader clears it from its own thread.
      std::atomic_ref<uint32_t>(m->openFlags).fetch_or(ZELK_OPEN_LOOPING);
    }
    EXPECT_EQ(h->frameNum, 4u);
    ZelkCloseMovie(h);
  }
}

// Without an IO thread the waiting time is used for reading ahead, unless reading is suspended.
TEST(ClockReadAhead, WaitingStreamingMovieWithoutIoThreadReadsAhead) {
  const std::vector<uint8_t> movie = MakeMovie(StreamingRecipe());
  const TempFile file(movie);
  FakeClock clock(1000);
  for (const bool suspended : {false, true}) {
    ZelkSetIoBufferSize(1);
    HZELK h = ZelkOpenMovie(
        file.path(), ZELK_OPEN_IO_BUFFER_SIZE | ZELK_OPEN_NO_BACKGROUND_IO | ZELK_OPEN_NO_FILL);
    ASSERT_NE(h, nullptr) << ZelkGetError();
    ZelkMovie* m = MovieOf(h);
    ASSERT_EQ(m->io.bufferUsed, 0u);
    if (suspended) m->io.BackgroundControl(&m->io, ZELK_IO_SUSPEND | ZELK_IO_AT_ONCE);
    SetClock(m, 3, 1, 1000);  // due at 1040
    FakeClock::now = 1040;    // on time: no wait, no reading
    EXPECT_EQ(ZelkShouldWait(h), 0);
    EXPECT_EQ(m->io.bufferUsed, 0u);
    FakeClock::now = 1039;
    EXPECT_EQ(ZelkShouldWait(h), 1);
    EXPECT_EQ(m->io.bufferUsed > 0, !suspended);
    ZelkCloseMovie(h);
  }
}

}  // namespace
}  // namespace zelk::test
