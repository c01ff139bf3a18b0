// Sound through the movie open: the null back end takes every track, the open gives each its
// decoder and ring, the frame decode fills the rings and ZelkDrainSound empties them, which must
// give exactly the PCM that the track's own decoder makes of the packets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "decode/frame/doframe_fixture.h"
#include "decode/sound/audio_open_fixture.h"
#include "sdk/decode/zelkmovie.h"
#include "zelk/zelk.h"

namespace zelk::test {
namespace {

using enc::AudioVariant;

// Other suites expect tracks to be dropped; this back end refuses every one again.
int RefuseOpen(AudioTrack* track, uint32_t, uint32_t, uint32_t, uint32_t, HZELK) {
  std::memset(static_cast<void*>(track), 0, sizeof(*track));
  return 0;
}
ZelkSoundOpen RefusingSystem(void*) {
  return RefuseOpen;
}

struct Drained {
  std::vector<std::vector<int16_t>> pcm;  // per playing track
  std::vector<std::vector<uint32_t>> frameBytes;
};

void Collect(void* context, uint32_t track, const uint8_t* pcm, uint32_t bytes) {
  auto& d = *static_cast<Drained*>(context);
  if (d.pcm.size() <= track) d.pcm.resize(track + 1);
  std::vector<int16_t>& out = d.pcm[track];
  const size_t at = out.size();
  out.resize(at + bytes / 2);
  std::memcpy(out.data() + at, pcm, bytes / 2 * 2);
  d.frameBytes[track].back() += bytes;
}

class AudioOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    StartDecodeThreads();
    ASSERT_EQ(ZelkUseNullSound(), 1);
  }
  void TearDown() override {
    ZelkCloseMovie(handle_);
    ZelkSetSoundSystem(RefusingSystem, nullptr);
  }
  HZELK Open(const SoundMovie& movie, std::vector<uint32_t> ids, uint32_t flags = 0) {
    bytes_ = movie.bytes;
    ZelkSetSoundTracks(uint32_t(ids.size()), ids.data());
    handle_ = ZelkOpenMovie(bytes_.data(), ZELK_OPEN_FROM_MEMORY | ZELK_OPEN_TRACKS | flags);
    EXPECT_NE(handle_, nullptr) << ZelkGetError();
    return handle_;
  }
  // Every frame in order, the rings drained after each as zelkdec does.
  Drained Play(uint32_t threadB) {
    Drained d;
    const ZelkMovie* m = MovieOf(handle_);
    d.pcm.resize(m->playingTrackCount);
    d.frameBytes.resize(m->playingTrackCount);
    for (uint32_t k = 0; k < handle_->frameCount; ++k) {
      EXPECT_EQ(ZelkDecodeFrameAsync(handle_, 0, threadB), 1) << ZelkGetError();
      ZelkDecodeFrameWait(handle_);
      for (auto& f : d.frameBytes) f.push_back(0);
      ZelkDrainSound(handle_, Collect, &d);
      ZelkAdvanceFrame(handle_);
    }
    return d;
  }
  std::vector<uint8_t> bytes_;
  HZELK handle_ = nullptr;
};

TEST_F(AudioOpen, EachVariantAndLayoutDecodesBitExactThroughTheFrameDecode) {
  struct Case {
    uint32_t rate, channels;
    AudioVariant variant;
    uint32_t threadB;  // 1: the frame's parts on two threads
  };
  for (const Case c :
       {Case{44100, 2, AudioVariant::Dct, 0}, Case{22050, 1, AudioVariant::Dct, 1},
        Case{32000, 2, AudioVariant::Rdft, 1}, Case{11025, 1, AudioVariant::Rdft, 0}}) {
    SCOPED_TRACE(testing::Message()
                 << c.rate << " Hz, " << c.channels << " ch, variant " << int(c.variant));
    const SoundMovie movie = MakeSoundMovie({{c.rate, c.channels, c.variant, 0}}, 60);
    ASSERT_NE(Open(movie, {0}), nullptr);
    const ZelkMovie* m = MovieOf(handle_);
    ASSERT_EQ(m->playingTrackCount, 1u);
    const AudioTrack& t = m->tracks[0];
    EXPECT_EQ(t.sampleRate, c.rate);
    EXPECT_EQ(t.channels, c.channels);
    EXPECT_EQ(t.serviceMode, 1u);  // fed from the caller, never by a thread
    ASSERT_NE(t.ring.decoder, nullptr);

    const Drained d = Play(c.threadB);
    EXPECT_EQ(d.frameBytes[0], movie.frameBytes[0]);
    EXPECT_EQ(d.pcm[0], movie.pcm[0]);
    // Not silence: the tone comes through.
    EXPECT_GT(*std::max_element(d.pcm[0].begin(), d.pcm[0].end()), 5000);
    ZelkCloseMovie(handle_);
    handle_ = nullptr;
  }
}

TEST_F(AudioOpen, TracksPlayInRequestOrderEachWithItsOwnSound) {
  const SoundMovie movie =
      MakeSoundMovie({{22050, 1, AudioVariant::Rdft, 5}, {44100, 2, AudioVariant::Dct, 2}}, 10);
  ASSERT_NE(Open(movie, {2, 5}), nullptr);
  ASSERT_EQ(MovieOf(handle_)->playingTrackCount, 2u);
  const Drained d = Play(1);
  EXPECT_EQ(d.pcm[0], movie.pcm[1]);
  EXPECT_EQ(d.pcm[1], movie.pcm[0]);
}

// The device follows a changed frame rate; the track keeps its stored rate for writers of files.
TEST_F(AudioOpen, AFrameRateOverrideChangesTheDeviceRateOnly) {
  const SoundMovie movie = MakeSoundMovie({{22050, 2, AudioVariant::Dct, 0}}, 6);
  ZelkSetFrameRate(50, 1);
  ASSERT_NE(Open(movie, {0}, ZELK_OPEN_FRAME_RATE), nullptr);
  ZelkSetFrameRate(0xFFFFFFFF, 1);
  const AudioTrack& t = MovieOf(handle_)->tracks[0];
  EXPECT_EQ(t.deviceRate, 44100u);
  EXPECT_EQ(t.sampleRate, 22050u);
  EXPECT_EQ(Play(0).pcm[0], movie.pcm[0]);
}

// A packet cut down to its length word decodes to silence once the fade of the sound before it
// is over; a packet of noise decodes to whatever it says without reading outside its frame, and
// the frames after it still decode.
TEST_F(AudioOpen, DamagedPacketsDecodeToSilenceAndLeaveTheRestIntact) {
  constexpr uint32_t kCut = 3, kNoise = 6;
  const auto damage = [](uint32_t, uint32_t frame, std::vector<uint8_t>& p) {
    if (frame == kCut) p.resize(4);
    if (frame == kNoise)
      for (size_t i = 4; i < p.size(); ++i) p[i] = uint8_t(i * 167 + 13);
  };
  for (const AudioVariant variant : {AudioVariant::Dct, AudioVariant::Rdft}) {
    SCOPED_TRACE(int(variant));
    const SoundMovie movie = MakeSoundMovie({{22050, 2, variant, 0}}, 10, damage);
    ASSERT_NE(Open(movie, {0}), nullptr);
    const uint32_t overlapSamples = MovieOf(handle_)->tracks[0].ring.decoder->overlapBytes / 2;
    const Drained d = Play(0);
    EXPECT_EQ(d.pcm[0], movie.pcm[0]);

    size_t start = 0;
    for (uint32_t k = 0; k < kCut; ++k) start += d.frameBytes[0][k] / 2;
    const size_t samples = d.frameBytes[0][kCut] / 2;
    ASSERT_GT(samples, overlapSamples);
    const auto cut = d.pcm[0].begin() + ptrdiff_t(start);
    EXPECT_TRUE(std::all_of(cut + overlapSamples, cut + ptrdiff_t(samples),
                            [](int16_t s) { return s == 0; }));
    ZelkCloseMovie(handle_);
    handle_ = nullptr;
  }
}

}  // namespace
}  // namespace zelk::test
