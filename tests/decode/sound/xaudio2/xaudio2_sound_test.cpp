// The XAudio2 back end's arithmetic against a scripted engine: sizes, buffer accounting and the
// start amount, the common start of a movie's tracks, running dry, volume and pan, the speaker
// matrix and on/off.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "decode/sound/audio_open_fixture.h"
#include "sdk/decode/sound/xaudio2/zelkxa2.h"
#include "sdk/decode/zelkmovie.h"
#include "zelk/zelk.h"

namespace zelk::test {
namespace {

// Replaces the XAudio2 engine with recorders: each source voice the back end creates becomes one
// of these, kept in the engine that g_xa points to. Calls travel from a track's ops through the
// kFake table to a voice, where the tests read back byte counts, data pointers, starts, volumes
// and matrix. Nothing is consumed by itself: a submit raises `queued`, and a test lowers it to
// play buffers. A destroyed voice is only marked, so it can still be inspected until the engine
// goes.
struct FakeVoice {
  uint32_t rate = 0, channels = 0;
  std::vector<uint32_t> submits;  // byte counts
  std::vector<const void*> data;
  uint32_t queued = 0;
  int starts = 0, stops = 0;
  std::vector<float> volumes;
  std::vector<float> matrix;
  uint32_t matrixSource = 0, matrixDest = 0;
  bool destroyed = false;
};

// Owns its voices and doubles as the engine handle that the table hands out. Its switches make
// either creation step fail.
struct FakeEngine {
  bool engineWorks = true, masterWorks = true;
  uint32_t channels = 2;
  int engines = 0;
  std::vector<FakeVoice*> voices;
  ~FakeEngine() {
    for (FakeVoice* v : voices) delete v;
  }
} * g_xa;

FakeVoice* V(void* v) {
  return static_cast<FakeVoice*>(v);
}

// Filled by position, so the order must match Xa2Calls' members; start, stop and destroy share a
// signature and could be swapped unnoticed.
const Xa2Calls kFake = {
    []() -> void* {
      ++g_xa->engines;
      return g_xa->engineWorks ? g_xa : nullptr;
    },
    [](void*) { return int(g_xa->masterWorks); },
    [](void*) { return g_xa->channels; },
    [](void*, uint32_t rate, uint32_t, uint32_t channels) -> void* {
      auto* v = new FakeVoice;
      v->rate = rate;
      v->channels = channels;
      g_xa->voices.push_back(v);
      return v;
    },
    [](void* v, const void* data, uint32_t bytes) {
      V(v)->submits.push_back(bytes);
      V(v)->data.push_back(data);
      ++V(v)->queued;
    },
    [](void* v) { return V(v)->queued; },
    [](void* v) { ++V(v)->starts; },
    [](void* v) { ++V(v)->stops; },
    [](void* v, uint32_t count, const float* volumes) {
      V(v)->volumes.assign(volumes, volumes + count);
    },
    [](void* v, uint32_t source, uint32_t dest, const float* matrix) {
      // Sixteen values are copied whatever the channel counts, so the caller must pass a full
      // 16-entry array even for a smaller matrix.
      V(v)->matrix.assign(matrix, matrix + 16);
      V(v)->matrixSource = source;
      V(v)->matrixDest = dest;
    },
    [](void* v) { V(v)->destroyed = true; },
};

class XAudio2Sound : public testing::Test {
 protected:
  void SetUp() override {
    engine_ = std::make_unique<FakeEngine>();
    g_xa = engine_.get();
    SetXa2Calls(&kFake);
    movie_ = {};
    movie_.frameCount = 250;
    movie_.frameRate = 25;
    movie_.frameRateDiv = 1;
  }
  // Closing a track calls into the voices, so it comes before the table is removed and before
  // engine_ frees them.
  void TearDown() override {
    for (AudioTrack& t : tracks_)
      if (t.ops.close) t.ops.close(&t);
    SetXa2Calls(nullptr);
  }
  AudioTrack* Open(uint32_t rate, uint32_t bits, uint32_t channels, HZELK movie = nullptr) {
    ZelkSoundOpen open = Xa2Install(nullptr);
    tracks_.emplace_back();
    AudioTrack* t = &tracks_.back();
    // Only the first track opened is entered in the movie. A later one, such as the mono track of
    // the volume test, uses the same movie handle without being counted.
    if (tracks_.size() == 1) {
      movie_.tracks = t;  // the movie's only playing track
      movie_.playingTrackCount = 1;
    }
    if (!open || !open(t, rate, bits, channels, 0, movie ? movie : HandleOf(&movie_)))
      return nullptr;
    return t;
  }
  static const Xa2Track& P(const AudioTrack* t) {
    return *reinterpret_cast<const Xa2Track*>(t->backEndArea);
  }
  static bool Feed(AudioTrack* t, uint32_t bytes) {
    if (!t->ops.ready(t)) return false;
    void* dest;
    uint32_t capacity;
    EXPECT_EQ(t->ops.getBuffer(t, &dest, &capacity), 1);
    std::memset(dest, 0x33, bytes);
    return t->ops.submit(t, bytes) == 1;
  }
  std::unique_ptr<FakeEngine> engine_;
  // A deque keeps its elements in place as it grows at the end; movie_.tracks and the pointers
  // returned by Open depend on that.
  std::deque<AudioTrack> tracks_;
  ZelkMovie movie_;
};

TEST_F(XAudio2Sound, InstallerNeedsAnEngineAndAMasteringVoice) {
  g_xa->engineWorks = false;
  EXPECT_EQ(Xa2Install(nullptr), nullptr);
  g_xa->engineWorks = true;
  // An engine without a mastering voice is not kept: the two failures and the first success make
  // one engine each, three in all, and the fourth call makes none.
  g_xa->masterWorks = false;
  EXPECT_EQ(Xa2Install(nullptr), nullptr);
  g_xa->masterWorks = true;
  EXPECT_NE(Xa2Install(nullptr), nullptr);
  EXPECT_NE(Xa2Install(nullptr), nullptr);
  EXPECT_EQ(g_xa->engines, 3);  // made once, then kept
  SetXa2Calls(&kFake);
  // The fakes consult g_xa and ignore the handle, so this object only serves as a distinct
  // non-null pointer.
  FakeEngine given;
  EXPECT_NE(Xa2Install(&given), nullptr);  // the application's own engine: nothing is made
  EXPECT_EQ(g_xa->engines, 3);
}

TEST_F(XAudio2Sound, EightBuffersAreQueuedBeforeTheStartAndSixteenAtMost) {
  AudioTrack* t = Open(44100, 16, 2);
  ASSERT_NE(t, nullptr);
  // At 176400 bytes a second, a sixteenth of a second is 11025 bytes, rounded up to a multiple of
  // 32 as 11040; 500 ms is 88200, rounded to 88224. Seven buffers make 77280 and eight make 88320,
  // so the eighth crosses the start amount.
  EXPECT_EQ(P(t).bufferBytes, 11040u);
  EXPECT_EQ(P(t).startThreshold, 88224u);
  EXPECT_EQ(t->lowWater, 11040u);
  EXPECT_EQ(t->rateFactor, 0u);  // not measured: the library reads 0 as 1.0
  FakeVoice* v = g_xa->voices.back();
  for (int k = 0; k < 7; ++k) ASSERT_TRUE(Feed(t, 11040));
  EXPECT_TRUE(v->submits.empty());
  ASSERT_TRUE(Feed(t, 11040));
  ASSERT_EQ(v->submits.size(), 8u);
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(v->data[k], static_cast<const uint8_t*>(v->data[0]) + k * 11040);
  EXPECT_EQ(v->starts, 1);  // the movie's only (so last) track starts at once
  for (int k = 0; k < 8; ++k) ASSERT_TRUE(Feed(t, 11040));
  EXPECT_FALSE(Feed(t, 11040));  // all 16 queued
  // One buffer has been played, so one slot is free and the index wraps from 15 to 0.
  v->queued = 15;
  ASSERT_TRUE(Feed(t, 5000));  // buffer 0 again, with its own length
  EXPECT_EQ(v->data.back(), v->data[0]);
  EXPECT_EQ(v->submits.back(), 5000u);

  v->queued = 0;  // ran dry
  // The check that finds the queue empty counts the underrun, returns to priming and refuses once;
  // the next one accepts data.
  EXPECT_FALSE(t->ops.ready(t));
  EXPECT_EQ(t->underrun, 1u);
  EXPECT_EQ(P(t).started, 0u);
  ASSERT_TRUE(Feed(t, 11040));
  EXPECT_EQ(P(t).last, 0);  // priming from buffer 0
}

TEST_F(XAudio2Sound, TracksOfAMovieStartTogetherWhenTheLastOneIsReady) {
  const SoundMovie movie = MakeSoundMovie(
      {{22050, 1, enc::AudioVariant::Rdft, 0}, {22050, 1, enc::AudioVariant::Rdft, 1}}, 4);
  ASSERT_EQ(ZelkSetSoundSystem(Xa2Install, nullptr), 1);
  const uint32_t ids[] = {0, 1};
  ZelkSetSoundTracks(2, ids);
  HZELK h = ZelkOpenMovie(movie.bytes.data(), ZELK_OPEN_FROM_MEMORY | ZELK_OPEN_TRACKS);
  ASSERT_NE(h, nullptr);
  ZelkMovie* m = MovieOf(h);
  ASSERT_EQ(m->playingTrackCount, 2u);
  EXPECT_EQ(m->outputChannels, 2u);
  AudioTrack* first = &m->tracks[0];
  AudioTrack* second = &m->tracks[1];
  ASSERT_EQ(g_xa->voices.size(), 2u);
  // The whole movie is 160 ms: 7056 bytes, less than the 500 ms start amount.
  NuvLockTake(&m->soundLock);
  ASSERT_EQ(P(first).bufferBytes, 2784u);
  for (const uint32_t bytes : {2784u, 2784u, 1488u}) ASSERT_TRUE(Feed(first, bytes));
  // The track has submitted its data and counts as started, yet its voice waits for the second
  // track to get there.
  EXPECT_EQ(P(first).started, 1u);
  EXPECT_EQ(g_xa->voices[0]->starts, 0);
  for (const uint32_t bytes : {2784u, 2784u, 1488u}) ASSERT_TRUE(Feed(second, bytes));
  EXPECT_EQ(g_xa->voices[0]->starts, 1);
  EXPECT_EQ(g_xa->voices[1]->starts, 1);
  NuvLockRelease(&m->soundLock);
  ZelkCloseMovie(h);
  EXPECT_TRUE(g_xa->voices[0]->destroyed && g_xa->voices[1]->destroyed);
  // The sound system was chosen without a movie handle, so the choice outlives this movie and has
  // to be replaced.
  ZelkUseNullSound();
}

TEST_F(XAudio2Sound, VolumeAndPanGiveTheChannelVolumes) {
  AudioTrack* t = Open(22050, 16, 2);
  ASSERT_NE(t, nullptr);
  FakeVoice* v = g_xa->voices.back();
  struct Case {
    uint32_t volume, pan;
    float left, right;
  };
  // 0x8000 is about unity, and volume is capped at about 2. The near channel gets the whole volume
  // and the far one a share: for 0x4000 at pan 0xC000 the right is 0.5, and the left is 0.5 *
  // (0x10000 - 0xC000) / 0x8000 = 0.25.
  for (const Case c :
       {Case{0x8000, 0x7FFF, 0.99997f, 0.99994f}, Case{0x10000, 0x10000, 0, 1.99994f},
        Case{0x30000, 0, 1.99994f, 0}, Case{0x4000, 0xC000, 0.25f, 0.5f}}) {
    t->ops.setVolume(t, c.volume);
    t->ops.setPan(t, c.pan);
    ASSERT_EQ(v->volumes.size(), 2u);
    EXPECT_NEAR(v->volumes[0], c.left, 1e-4) << std::hex << c.volume << " " << c.pan;
    EXPECT_NEAR(v->volumes[1], c.right, 1e-4) << std::hex << c.volume << " " << c.pan;
  }
  AudioTrack* mono = Open(22050, 16, 1);
  mono->ops.setVolume(mono, 0x8000);
  ASSERT_EQ(g_xa->voices.back()->volumes.size(), 1u);
  EXPECT_NEAR(g_xa->voices.back()->volumes[0], 0.99997f, 1e-5);
}

TEST_F(XAudio2Sound, SpeakerMatrixWidensTheDestinationAndSurvivesOffAndOn) {
  // Set before the open, which takes the destination channel count from the mastering voice.
  g_xa->channels = 6;
  AudioTrack* t = Open(44100, 16, 2);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(P(t).destChannels, 6u);
  float matrix[16];
  for (int i = 0; i < 16; ++i) matrix[i] = float(i + 1);
  t->ops.setSpeakerVolumes(t, matrix, 6);
  FakeVoice* v = g_xa->voices.back();
  ASSERT_EQ(v->matrix.size(), 16u);
  // Two source channels by six destinations use 12 entries; the other four arrive as zero,
  // although the caller's array had values there. With eight destinations all 16 are used.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(v->matrix[i], i < 12 ? float(i + 1) : 0.0f) << i;
  EXPECT_EQ(v->matrixDest, 6u);
  EXPECT_EQ(v->matrixSource, 2u);
  t->ops.setSpeakerVolumes(t, matrix, 8);
  EXPECT_EQ(P(t).destChannels, 8u);
  EXPECT_EQ(v->matrix[15], 16.0f);
  t->ops.setVolume(t, 0x4000);

  EXPECT_EQ(t->ops.onOff(t, 0), 0);
  EXPECT_TRUE(v->destroyed);
  EXPECT_EQ(t->ops.ready(t), 0);
  EXPECT_EQ(t->ops.onOff(t, 1), 1);
  // Turning the track on creates a new voice, which must receive the stored matrix and volumes
  // again without the caller setting them.
  FakeVoice* again = g_xa->voices.back();
  ASSERT_NE(again, v);
  EXPECT_EQ(again->matrix, v->matrix);
  EXPECT_EQ(again->matrixDest, 8u);
  EXPECT_EQ(again->volumes, v->volumes);

  EXPECT_EQ(t->ops.pause(t, 1), 1);
  EXPECT_EQ(again->stops, 1);
  EXPECT_EQ(t->ops.ready(t), 0);
  EXPECT_EQ(t->ops.pause(t, 0), 0);
  EXPECT_EQ(again->starts, 1);  // a resume starts the voice even before the start amount
}

}  // namespace
}  // namespace zelk::test
