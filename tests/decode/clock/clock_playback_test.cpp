// The clock, the decode and the statistics together: a movie played the way the player plays it
// (wait, collect the decode, step, start the next decode) on a fake clock.
#include <gtest/gtest.h>

#include "decode/clock/clock_fixture.h"
#include "decode/frame/doframe_movies.h"
#include "decode/movie_fixture.h"
#include "sdk/decode/zelkformat.h"
#include "sdk/decode/zelkmovie.h"

namespace zelk::test {
namespace {

// One pass of the player's loop; the fake time moves only while the clock says wait. Returns the
// time at which the frame's decode was collected.
uint32_t PlayFrame(HZELK h) {
  while (ZelkShouldWait(h)) FakeClock::now += 1;
  const uint32_t done = FakeClock::now;
  ZelkDecodeFrameWait(h);
  ZelkAdvanceFrame(h);
  ZelkDecodeFrameAsync(h, 0, 0);
  return done;
}

class Playback : public testing::Test {
 protected:
  void SetUp() override {
    PictureMovieRecipe r;
    r.frames = 40;
    movie_ = MakePictureMovie(r);
    h_ = ZelkOpenMovie(movie_.data(), ZELK_OPEN_FROM_MEMORY);
    ASSERT_NE(h_, nullptr) << ZelkGetError();
    ZelkStartAsyncThread(0);  // kept for the process; a second start is refused
    ASSERT_EQ(ZelkDecodeFrameAsync(h_, 0, 0), 1);
  }
  void TearDown() override { ZelkCloseMovie(h_); }

  uint32_t PlayFrame() { return test::PlayFrame(h_); }

  FakeClock clock_{1000};
  std::vector<uint8_t> movie_;
  HZELK h_ = nullptr;
};

TEST_F(Playback, FramesFinishOneFrameTimeApartFromTheFirst) {
  EXPECT_EQ(PlayFrame(), 1000u);  // the first frame is never held back
  // The decode epilogue seeded the time ring one frame time back, so the first window is
  // one frame of 40 ms rather than empty.
  RealtimeStats s{};
  ZelkGetRealtime(h_, &s);
  EXPECT_EQ(s.frameNum, 1u);
  EXPECT_EQ(s.frames, 1u);
  EXPECT_EQ(s.windowMs, 40u);

  for (uint32_t k = 2; k <= 30; ++k) ASSERT_EQ(PlayFrame(), 1000 + 40 * (k - 1)) << k;
  ZelkGetRealtime(h_, &s);
  EXPECT_EQ(s.frameNum, 30u);
  EXPECT_EQ(s.frames, 24u);  // a 25-entry ring spans 24 frames
  EXPECT_EQ(s.windowMs, 24u * 40);

  PlaybackSummary sum{};
  ZelkGetSummary(h_, &sum);
  EXPECT_EQ(sum.framesPlayed, 30u);
  EXPECT_EQ(sum.totalMs, 29u * 40);
  EXPECT_EQ(sum.slowestFrameMs, 40u);
  EXPECT_EQ(sum.skippedFrames, 0u);
}

// Ten seconds of pause move the rest of the movie ten seconds later, and the pause is no slow
// frame.
TEST_F(Playback, PauseMovesTheRestOfTheMovieByThePause) {
  for (uint32_t k = 1; k <= 10; ++k) PlayFrame();
  const uint32_t tenth = 1000 + 9 * 40;
  FakeClock::now = tenth + 15;
  ZelkPause(h_, 1);
  for (int k = 0; k < 100; ++k) {
    EXPECT_EQ(ZelkShouldWait(h_), 1);
    FakeClock::now += 100;
  }
  ZelkPause(h_, 0);
  EXPECT_EQ(PlayFrame(), tenth + 40 + 10000);
  EXPECT_EQ(PlayFrame(), tenth + 80 + 10000);
  PlaybackSummary sum{};
  ZelkGetSummary(h_, &sum);
  EXPECT_EQ(sum.slowestFrameMs, 40u);
}

// A 10-frame movie at 1 fps with sound loops every 10 s. Frame 1 was marked at the open (1000);
// the first time it comes round again more than five minutes after the mark, its decode restarts
// the sound and the clock, and the movie plays on at its pace.
TEST(PlaybackLoop, LoopingForFiveMinutesRestartsSoundAndClockOnce) {
  RecordingSound sound;
  FakeClock clock(1000);
  MovieRecipe r;
  r.frames = 10;
  r.videoBytes = 50;
  r.layout.frameRate = 1;
  r.layout.tracks = {{4000, 22050 | kTrackVariant0 | kTrack16Bit, 0}};
  const std::vector<uint8_t> movie = MakeMovie(r);
  HZELK h = ZelkOpenMovie(movie.data(), ZELK_OPEN_FROM_MEMORY);
  ASSERT_NE(h, nullptr) << ZelkGetError();
  ZelkMovie* m = MovieOf(h);
  ASSERT_EQ(m->playingTrackCount, 1u);
  ZelkStartAsyncThread(0);
  ASSERT_EQ(ZelkDecodeFrameAsync(h, 0, 0), 1);
  // Frame 1 of the 32nd pass becomes current at 310000, the first mark past 301000, and the
  // decode started right after restarts the sound.
  for (uint32_t j = 1; j <= 310; ++j) {
    ASSERT_TRUE(RecordingSound::log.onOffs.empty()) << j;
    ASSERT_EQ(PlayFrame(h), 1000 * j) << j;
  }
  EXPECT_EQ(h->frameNum, 1u);
  EXPECT_EQ(m->loopTime, 310000u);
  EXPECT_EQ(RecordingSound::log.onOffs, (std::vector<int>{0, 1}));
  EXPECT_EQ(m->clockBaseTime, 0u);
  // The next wait test sets the clock afresh from the present instead of the open's base.
  EXPECT_EQ(PlayFrame(h), 311000u);
  EXPECT_EQ(m->clockBaseTime, 310000u);
  EXPECT_EQ(m->clockBaseFrame, 309u);
  EXPECT_EQ(PlayFrame(h), 312000u);
  EXPECT_EQ(m->soundResyncs, 0u);
  EXPECT_EQ(RecordingSound::log.onOffs.size(), 2u);
  ZelkDecodeFrameWait(h);
  ZelkCloseMovie(h);
}

}  // namespace
}  // namespace zelk::test
