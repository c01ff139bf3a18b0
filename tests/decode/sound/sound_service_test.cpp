// The sound thread against scripted devices: it feeds every movie on its list with exactly the
// decoded sound, skips a movie whose sound lock is busy, and ends or sleeps with the last close.
// Also the track lookup and the speaker matrix of a real open.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "decode/frame/doframe_fixture.h"
#include "decode/sound/audio_open_fixture.h"
#include "decode/sound/scripted_sound.h"
#include "sdk/decode/sound/zelksoundservice.h"
#include "sdk/decode/zelkmovie.h"

namespace zelk::test {
namespace {

using enc::AudioVariant;

// The open that TearDown leaves behind: it refuses every track, so later movies open without
// sound.
int RefuseOpen(AudioTrack* track, uint32_t, uint32_t, uint32_t, uint32_t, HZELK) {
  std::memset(static_cast<void*>(track), 0, sizeof(*track));
  return 0;
}

// Polls every millisecond or so, 4000 times at most, then asks once more, so a condition met
// during the last sleep still counts. `done` may run again after it was true and must have no side
// effects.
template <typename F>
bool WaitFor(F done) {
  for (int i = 0; i < 4000 && !done(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return done();
}

class SoundService : public testing::Test {
 protected:
  void SetUp() override {
    StartDecodeThreads();
    ScriptedSound::Reset();
    ASSERT_EQ(ZelkSetSoundSystem(ScriptedSound::System, nullptr), 1);
  }
  // Movies are closed first, since another back end is refused while tracks are open. Stopping the
  // service ends a thread that ZELK_OPEN_KEEP_SERVICES left running, and has to come before Reset
  // drops the devices.
  void TearDown() override {
    for (HZELK h : handles_) ZelkCloseMovie(h);
    SoundServiceStop();
    ZelkSetSoundSystem([](void*) -> ZelkSoundOpen { return RefuseOpen; }, nullptr);
    ScriptedSound::Reset();
  }
  // The handle is remembered for TearDown, and `bytes` must outlive it, as the movie is opened
  // from memory.
  HZELK Open(const std::vector<uint8_t>& bytes, std::vector<uint32_t> ids, uint32_t flags = 0) {
    ZelkSetSoundTracks(uint32_t(ids.size()), ids.data());
    HZELK h = ZelkOpenMovie(bytes.data(), ZELK_OPEN_FROM_MEMORY | ZELK_OPEN_TRACKS | flags);
    EXPECT_NE(h, nullptr) << ZelkGetError();
    if (h) handles_.push_back(h);
    return h;
  }
  void Close(HZELK h) {
    // Forgotten first, so that TearDown does not close it again.
    std::erase(handles_, h);
    ZelkCloseMovie(h);
  }
  static bool RingsEmpty(HZELK h) {
    const ZelkMovie* m = MovieOf(h);
    for (uint32_t k = 0; k < m->playingTrackCount; ++k) {
      const AudioRing& r = m->tracks[k].ring;
      // The sound thread moves readPos while this runs, so both positions go through
      // AudioRingLoad. The cast only fits its parameter; nothing is written.
      if (AudioRingBytesInUse(AudioRingLoad(const_cast<uint8_t*&>(r.writePos)),
                              AudioRingLoad(const_cast<uint8_t*&>(r.readPos)), r.bufferSize))
        return false;
    }
    return true;
  }
  static void DecodeOne(HZELK h) {
    ASSERT_EQ(ZelkDecodeFrameAsync(h, 0, 0), 1);
    ZelkDecodeFrameWait(h);
  }
  std::vector<HZELK> handles_;
};

TEST_F(SoundService, ThreadFeedsEveryTrackExactlyTheDecodedSound) {
  const SoundMovie movie =
      MakeSoundMovie({{22050, 1, AudioVariant::Rdft, 0}, {44100, 2, AudioVariant::Dct, 1}}, 30);
  HZELK h = Open(movie.bytes, {1, 0});
  ASSERT_NE(h, nullptr);
  ZelkMovie* m = MovieOf(h);
  ASSERT_EQ(m->playingTrackCount, 2u);
  // Mode 0 leaves the feeding to the sound thread; with mode 1 the playback calls would do it.
  EXPECT_EQ(m->tracks[0].serviceMode, 0u);
  EXPECT_EQ(m->onServiceList, 1u);
  EXPECT_TRUE(SoundServiceRunning());
  for (uint32_t k = 0; k < h->frameCount; ++k) {
    DecodeOne(h);
    // The sound thread empties the rings by itself; waiting keeps them from overflowing.
    ASSERT_TRUE(WaitFor([&] { return RingsEmpty(h); })) << "frame " << k + 1;
    if (k + 1 < h->frameCount) ZelkAdvanceFrame(h);
  }
  Close(h);
  // With the thread ended, `played` can be read below without a lock.
  EXPECT_FALSE(SoundServiceRunning());
  ASSERT_EQ(ScriptedSound::devices.size(), 2u);
  for (uint32_t k = 0; k < 2; ++k) {
    const std::vector<int16_t>& pcm = movie.pcm[1 - k];  // playing order: id 1 first
    const std::vector<uint8_t>& played = ScriptedSound::devices[k]->played;
    // The exact size shows that no silence was added and no tail was lost.
    ASSERT_EQ(played.size(), pcm.size() * 2) << k;
    EXPECT_EQ(std::memcmp(played.data(), pcm.data(), played.size()), 0) << k;
    EXPECT_TRUE(ScriptedSound::devices[k]->closed);
  }
}

TEST_F(SoundService, MovieWithABusySoundLockIsSkippedAndTheNextTickComesAfterTwoMs) {
  const SoundMovie movie = MakeSoundMovie({{22050, 1, AudioVariant::Rdft, 0}}, 10);
  HZELK older = Open(movie.bytes, {0});
  HZELK newer = Open(movie.bytes, {0});
  ASSERT_TRUE(older && newer);
  DecodeOne(older);
  DecodeOne(newer);
  ASSERT_TRUE(WaitFor([&] { return RingsEmpty(older) && RingsEmpty(newer); }));
  EXPECT_EQ(SoundServiceIntervalMs(), kSoundTickMs);

  ScriptedDevice& busy = *ScriptedSound::devices[0];
  ScriptedDevice& free = *ScriptedSound::devices[1];
  // The lock is taken before the counters are read: once it is held, the thread cannot be inside
  // the older movie's pump, so busyCalls has to stay as it is.
  NuvLockTake(&MovieOf(older)->soundLock);
  const uint32_t busyCalls = busy.readyCalls.load();
  const uint32_t freeCalls = free.readyCalls.load();
  // The newer movie comes first in the list; the older one's busy lock shortens the wait.
  ASSERT_TRUE(WaitFor([&] { return free.readyCalls.load() >= freeCalls + 3; }));
  EXPECT_EQ(SoundServiceIntervalMs(), kSoundBusyRetryMs);
  EXPECT_EQ(busy.readyCalls.load(), busyCalls);
  NuvLockRelease(&MovieOf(older)->soundLock);
  ASSERT_TRUE(WaitFor([&] { return busy.readyCalls.load() > busyCalls; }));
  // The normal interval returns once a tick finds no busy lock.
  ASSERT_TRUE(WaitFor([&] { return SoundServiceIntervalMs() == kSoundTickMs; }));
  EXPECT_EQ(SoundServiceUsers(), 2u);
}

// With the flag the thread outlives its last user and sleeps; the later close of a movie without
// it ends the thread.
TEST_F(SoundService, LastCloseEndsTheThreadUnlessTheMovieKeepsTheServices) {
  const SoundMovie movie = MakeSoundMovie({{22050, 1, AudioVariant::Rdft, 0}}, 10);
  HZELK kept = Open(movie.bytes, {0}, ZELK_OPEN_KEEP_SERVICES);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(SoundServiceUsers(), 1u);
  Close(kept);
  EXPECT_TRUE(SoundServiceRunning());
  EXPECT_EQ(SoundServiceUsers(), 0u);
  EXPECT_EQ(SoundServiceIntervalMs(), kSoundSleepForever);

  // The sleeping thread serves the next movie at once, at the normal pace.
  HZELK next = Open(movie.bytes, {0});
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(SoundServiceIntervalMs(), kSoundTickMs);
  DecodeOne(next);
  ASSERT_TRUE(WaitFor([&] { return RingsEmpty(next); }));
  Close(next);
  EXPECT_FALSE(ScriptedSound::devices.back()->played.empty());
  EXPECT_FALSE(SoundServiceRunning());
  EXPECT_EQ(SoundServiceUsers(), 0u);
}

// A lookup gives the place in playing order, so id 3 gives 0 although it is third in the file. Id
// 1 is in the movie but does not play and gives -1, as does a null handle.
TEST_F(SoundService, PlayingTracksAreFoundByIdAndRoutedToSpeakers) {
  ScriptedSound::speakers = true;
  const SoundMovie movie = MakeSoundMovie({{22050, 2, AudioVariant::Dct, 0},
                                           {22050, 1, AudioVariant::Rdft, 1},
                                           {22050, 2, AudioVariant::Dct, 3}},
                                          4);
  HZELK h = Open(movie.bytes, {3, 0});
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(ZelkFindPlayingTrack(h, 3), 0);
  EXPECT_EQ(ZelkFindPlayingTrack(h, 0), 1);
  EXPECT_EQ(ZelkFindPlayingTrack(h, 1), -1);
  EXPECT_EQ(ZelkFindPlayingTrack(nullptr, 0), -1);

  // The matrix has a row for each of 8 speakers and a column for each channel, so entry = speaker
  // × 2 + channel: {4, 5} sets 4 × 2 + 0 = 8 and 5 × 2 + 1 = 11. In longer lists even places take
  // the left channel and odd ones the right. Speaker 9 is out of range and skipped, leaving 7 × 2
  // + 1 = 15. With outputChannels 0 the count is 8.
  struct Case {
    std::vector<uint32_t> speakers;
    uint32_t outputChannels;
    std::vector<uint32_t> ones;  // matrix entries set to 1
    uint32_t count;
  };
  for (const Case& c : {Case{{4, 5}, 0, {8, 11}, 8}, Case{{0, 1, 2, 3}, 6, {0, 3, 4, 7}, 6},
                        Case{{9, 7}, 2, {15}, 2}, Case{{1, 0}, 0, {1, 2}, 8}}) {
    MovieOf(h)->outputChannels = c.outputChannels;
    ZelkSetSpeakerVolumes(h, 3, c.speakers.data(), uint32_t(c.speakers.size()));
    const ScriptedDevice& d = *ScriptedSound::devices[0];
    ASSERT_EQ(d.matrix.size(), 16u);
    std::vector<uint32_t> ones;
    for (uint32_t i = 0; i < 16; ++i)
      if (d.matrix[i] == 1.0f)
        ones.push_back(i);
      else
        EXPECT_EQ(d.matrix[i], 0.0f);
    EXPECT_EQ(ones, c.ones);
    EXPECT_EQ(d.matrixCount, c.count);
  }
  // A mono track has one column: every listed speaker gets its only channel.
  const uint32_t mono[] = {2, 5};
  HZELK m2 = Open(movie.bytes, {1});
  ZelkSetSpeakerVolumes(m2, 1, mono, 2);
  const ScriptedDevice& d = *ScriptedSound::devices.back();
  // With one column the entry is the speaker number itself.
  EXPECT_EQ(d.matrix[2], 1.0f);
  EXPECT_EQ(d.matrix[5], 1.0f);
  // An id that does not play is ignored.
  ScriptedSound::devices.back()->matrixCount = 99;
  // The 99 is a marker: if it survives, the device got no new matrix.
  ZelkSetSpeakerVolumes(m2, 0, mono, 2);
  EXPECT_EQ(d.matrixCount, 99u);
}

}  // namespace
}  // namespace zelk::test
