// The playback clock of a movie with a playing track: late skipping, the sound restarts at the
// step to the next frame, and pausing.
#include <gtest/gtest.h>

#include "decode/clock/clock_fixture.h"
#include "decode/movie_fixture.h"
#include "sdk/decode/zelkformat.h"
#include "sdk/decode/zelkmovie.h"
#include "sdk/decode/frame/zelksetframe.h"

namespace zelk::test {
namespace {

// A 40-frame 25-fps movie in memory with one track playing; its track's endFrame is 22
// (3 × 25 ÷ 4 = 18 frames before the end) and its late threshold 80 ms.
class SoundClock : public testing::Test {
 protected:
  void SetUp() override {
    MovieRecipe r;
    r.frames = 40;
    r.layout.tracks = {{4000, 22050 | kTrackVariant0 | kTrack16Bit, 0}};
    movie_ = MakeMovie(r);
    h_ = ZelkOpenMovie(movie_.data(), ZELK_OPEN_FROM_MEMORY);
    ASSERT_NE(h_, nullptr) << ZelkGetError();
    m_ = MovieOf(h_);
    ASSERT_EQ(m_->playingTrackCount, 1u);
    ASSERT_EQ(m_->soundOn, 1u);
    ASSERT_EQ(m_->tracks[0].endFrame, 22);
  }
  void TearDown() override { ZelkCloseMovie(h_); }

  // The current decode is `ms` behind its due time of 1040.
  void Late(int32_t ms) {
    SetClock(m_, 7, 1, 1000);
    FakeClock::now = uint32_t(1040 + ms);
  }
  // Late tests of frames `ms` behind (or early when negative); the answers in order.
  std::vector<int> LateTests(const std::vector<int32_t>& lateness, int probeOnly = 0) {
    std::vector<int> answers;
    for (const int32_t ms : lateness) {
      Late(ms);
      answers.push_back(ZelkLateTest(h_, probeOnly));
    }
    return answers;
  }

  RecordingSound sound_;
  FakeClock clock_{1000};
  std::vector<uint8_t> movie_;
  HZELK h_ = nullptr;
  ZelkMovie* m_ = nullptr;
};

TEST_F(SoundClock, LateFramesAreSkippedButEveryFifthIsShown) {
  EXPECT_EQ(LateTests({80, 81}), (std::vector<int>{0, 1}));  // the threshold itself is on time
  m_->consecutiveSkips = 0;
  m_->skippedBlits = 0;
  Late(90);
  for (int k = 1; k <= 10; ++k) {
    const int skip = ZelkLateTest(h_, 0);
    EXPECT_EQ(skip, k % 5 == 0 ? 0 : 1) << k;
    EXPECT_EQ(m_->lastLateTest, skip ? 2u : 1u);
    EXPECT_EQ(m_->frameSkipped, 1u);  // left for the conversion to clear
  }
  EXPECT_EQ(m_->skippedBlits, 8u);
  EXPECT_EQ(m_->clockBaseTime, 1000u);  // with sound the clock is never moved
}

// Frames on time between late ones do not start the count again.
TEST_F(SoundClock, OnTimeFramesDoNotResetTheSkipCount) {
  EXPECT_EQ(LateTests({90, 90, 0, -20, 90, 90, 90, 90}),
            (std::vector<int>{1, 1, 0, 0, 1, 1, 0, 1}));
  EXPECT_EQ(m_->skippedBlits, 5u);
}

// A probe answers the same and counts the late frame, but marks nothing as skipped.
TEST_F(SoundClock, ProbeOnlyAnswersWithoutSkipping) {
  EXPECT_EQ(LateTests({90, 90, 90, 90, 90}, 1), (std::vector<int>{1, 1, 1, 1, 0}));
  EXPECT_EQ(m_->skippedBlits, 0u);
  EXPECT_EQ(m_->frameSkipped, 0u);
  EXPECT_EQ(m_->lastLateTest, 1u);  // set by the fifth, which is shown
  EXPECT_EQ(m_->consecutiveSkips, 0u);
  m_->lastLateTest = 0;
  EXPECT_EQ(LateTests({90}, 1), (std::vector<int>{1}));
  EXPECT_EQ(m_->lastLateTest, 0u);
}

TEST_F(SoundClock, MoreThan725MsLateMarksTheMovieVeryLate) {
  LateTests({725});
  EXPECT_EQ(m_->veryLate, 0u);
  LateTests({726});
  EXPECT_EQ(m_->veryLate, 1u);
  // Even the frame shown after four skips marks it.
  m_->veryLate = 0;
  m_->consecutiveSkips = 4;
  EXPECT_EQ(LateTests({2000}), (std::vector<int>{0}));
  EXPECT_EQ(m_->veryLate, 1u);
}

// A frame that was never converted is late-tested at the step, which also restarts the sound of
// a movie more than 725 ms behind; the picture clock then restarts at the next finished frame.
TEST_F(SoundClock, AdvanceRestartsTheSoundOfAVeryLateMovie) {
  Late(90);
  ZelkAdvanceFrame(h_);
  EXPECT_EQ(m_->skippedBlits, 1u);
  EXPECT_EQ(m_->lastLateTest, 0u);
  EXPECT_EQ(m_->soundResyncs, 0u);
  EXPECT_TRUE(RecordingSound::log.onOffs.empty());
  EXPECT_EQ(h_->frameNum, 2u);

  Late(800);
  m_->pauseOffset = 5;
  ZelkAdvanceFrame(h_);
  EXPECT_EQ(m_->soundResyncs, 1u);
  EXPECT_EQ(RecordingSound::log.onOffs, (std::vector<int>{0, 1}));
  EXPECT_EQ(m_->veryLate, 0u);
  EXPECT_EQ(m_->clockBaseTime, 0u);
  EXPECT_EQ(m_->pauseOffset, 0u);
  EXPECT_EQ(m_->soundOn, 1u);
  EXPECT_EQ(h_->frameNum, 3u);
}

// A track that ran dry restarts the sound only between frame 1 and its endFrame.
TEST_F(SoundClock, UnderrunRestartsTheSoundOnlyBeforeTheMoviesLastSecond) {
  struct Case {
    uint32_t frame;
    uint32_t resyncs;
  };
  for (const Case c : {Case{1, 0}, Case{2, 1}, Case{22, 1}, Case{23, 0}}) {
    ZelkSetFrame(m_, c.frame);
    m_->lastLateTest = 1;
    m_->soundResyncs = 0;
    m_->tracks[0].underrun = 1;
    ZelkAdvanceFrame(h_);
    EXPECT_EQ(m_->soundResyncs, c.resyncs) << c.frame;
    EXPECT_EQ(m_->tracks[0].underrun, 0u);
  }
}

// Paused, with the sound off or without a frame rate, the step neither tests nor restarts.
TEST_F(SoundClock, AdvanceLeavesTheSoundAloneWhenItIsNotPlaying) {
  for (uint32_t ZelkMovie::*field :
       {&ZelkMovie::paused, &ZelkMovie::soundOn, &ZelkMovie::frameRate}) {
    const uint32_t saved = m_->*field;
    m_->*field = field == &ZelkMovie::paused ? 1 : 0;
    Late(800);
    m_->veryLate = 1;
    ZelkAdvanceFrame(h_);
    EXPECT_EQ(m_->skippedBlits, 0u);
    EXPECT_EQ(m_->soundResyncs, 0u);
    EXPECT_EQ(m_->veryLate, 1u);
    m_->*field = saved;
  }
  EXPECT_TRUE(RecordingSound::log.onOffs.empty());
}

// With the sound switched off the picture is held; with it on a late movie is never re-based.
TEST_F(SoundClock, WaitTestHoldsThePictureWhileTheSoundIsOff) {
  Late(1000);
  EXPECT_EQ(ZelkShouldWait(h_), 0);
  EXPECT_EQ(m_->clockBaseTime, 1000u);
  m_->soundOn = 0;
  EXPECT_EQ(ZelkShouldWait(h_), 1);
}

TEST_F(SoundClock, PauseKeepsTheDistanceToTheNextFrame) {
  SetClock(m_, 5, 1, 1000);  // due at 1040
  FakeClock::now = 1020;
  m_->lastFrameDoneTime = 990;
  EXPECT_EQ(ZelkPause(h_, 1), 1);
  EXPECT_EQ(m_->lastFrameDoneTime, 0u);
  EXPECT_EQ(m_->pauseOffset, 20u);
  FakeClock::now = 11020;
  EXPECT_EQ(ZelkShouldWait(h_), 1);  // paused: waits however late
  EXPECT_EQ(ZelkPause(h_, 0), 0);
  EXPECT_EQ(m_->clockBaseTime, 11000u);
  FakeClock::now = 11039;
  EXPECT_EQ(ZelkShouldWait(h_), 1);
  FakeClock::now = 11040;
  EXPECT_EQ(ZelkShouldWait(h_), 0);
  EXPECT_EQ(RecordingSound::log.pauses, (std::vector<int>{1, 0}));
}

TEST_F(SoundClock, PausingTwiceOrResumingARunningMovieChangesNoClockValue) {
  SetClock(m_, 5, 1, 1000);
  FakeClock::now = 1020;
  EXPECT_EQ(ZelkPause(h_, 0), 0);
  EXPECT_EQ(m_->clockBaseTime, 1000u);
  EXPECT_EQ(m_->pauseOffset, 0u);
  ZelkPause(h_, 1);
  FakeClock::now = 1500;
  EXPECT_EQ(ZelkPause(h_, 1), 1);
  EXPECT_EQ(m_->pauseOffset, 20u);
  EXPECT_EQ(m_->clockBaseTime, 1000u);
  EXPECT_EQ(RecordingSound::log.pauses, (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(ZelkPause(nullptr, 1), 0);
}

// A clock that was unset when the movie paused is set at the next wait test with the decode
// count of that moment, not by the resume with a stale one.
TEST_F(SoundClock, ResumingKeepsAnUnsetClockUnset) {
  SetClock(m_, 30, 25, 0);
  ZelkPause(h_, 1);
  FakeClock::now = 9000;
  ZelkPause(h_, 0);
  EXPECT_EQ(m_->clockBaseTime, 0u);
  EXPECT_EQ(ZelkShouldWait(h_), 1);
  EXPECT_EQ(m_->clockBaseTime, 9000u);
  EXPECT_EQ(m_->clockBaseFrame, 29u);
  FakeClock::now = 9040;
  EXPECT_EQ(ZelkShouldWait(h_), 0);
}

// The sound service thread may be feeding the tracks, so they are paused under the movie's sound
// lock when the thread serves them.
TEST(SoundClockLock, TracksOnTheServiceThreadArePausedUnderTheSoundLock) {
  RecordingSound sound(true);
  MovieRecipe r;
  r.layout.tracks = {{4000, 22050 | kTrackVariant0 | kTrack16Bit, 0}};
  const std::vector<uint8_t> movie = MakeMovie(r);
  HZELK h = ZelkOpenMovie(movie.data(), ZELK_OPEN_FROM_MEMORY);
  ASSERT_NE(h, nullptr) << ZelkGetError();
  ZelkMovie* m = MovieOf(h);
  ASSERT_EQ(m->playingTrackCount, 1u);
  ASSERT_EQ(m->tracks[0].serviceMode, 0u);
  RecordingSound::log.watchedLock = &m->soundLock;
  ZelkPause(h, 1);
  ZelkPause(h, 0);
  EXPECT_EQ(RecordingSound::log.lockFreeInPause, (std::vector<bool>{false, false}));
  RecordingSound::log.watchedLock = nullptr;
  ZelkCloseMovie(h);
}

}  // namespace
}  // namespace zelk::test
