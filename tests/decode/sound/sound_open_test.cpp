// The open's sound part against a recording back end: which tracks play, at what device rate,
// with which rings, and how the close ends them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "decode/movie_fixture.h"
#include "sdk/decode/sound/zelksound.h"
#include "sdk/decode/zelkformat.h"
#include "sdk/decode/zelkmovie.h"

namespace zelk::test {
namespace {

struct DeviceOpen {
  uint32_t rate, bits, channels;
};

// One process-wide recording back end; it refuses every track unless a test lets it succeed,
// so that other suites see no sound.
struct Recorder {
  bool succeed = false;
  uint32_t latencyMs = 0;
  std::vector<DeviceOpen> opens;
  int closes = 0;
  int pauses = 0;
} g_rec;

void RecClose(AudioTrack*) {
  ++g_rec.closes;
}
int RecPause(AudioTrack*, int pause) {
  ++g_rec.pauses;
  return pause;
}
// The memset wipes the whole record, so the fields are set after it. The request is logged before
// the refusal, which lets a test check the rate with succeed off. Only close and pause get a
// function; the other operations stay null, so these tracks must not be pumped.
int RecOpen(AudioTrack* t, uint32_t rate, uint32_t bits, uint32_t channels, uint32_t, HZELK) {
  std::memset(static_cast<void*>(t), 0, sizeof(*t));
  g_rec.opens.push_back({rate, bits, channels});
  if (!g_rec.succeed) return 0;
  t->deviceRate = rate;
  t->bits = bits;
  t->channels = channels;
  t->deviceOn = 1;
  t->latencyMs = g_rec.latencyMs;
  t->ops.close = RecClose;
  t->ops.pause = RecPause;
  return 1;
}
ZelkSoundOpen RecSystem(void*) {
  return RecOpen;
}
// The same open as RecSystem under another address, for asking to change the back end.
ZelkSoundOpen OtherSystem(void*) {
  return RecOpen;
}
ZelkSoundOpen BrokenSystem(void*) {
  return nullptr;
}

constexpr uint32_t kDecoderBytes = 96;
std::vector<uint32_t> g_variants;
uint32_t FakeDecoderSize(uint32_t, uint32_t, uint32_t variant) {
  g_variants.push_back(variant);
  return kDecoderBytes;
}
// Hands the memory back as the decoder, so a test can see where in the block it was placed.
AudioDecoder* FakeDecoderInit(uint32_t, void* memory, uint32_t, uint32_t) {
  return static_cast<AudioDecoder*>(memory);
}

constexpr uint32_t kPcm16 = kTrackVariant0 | kTrack16Bit;

class SoundOpen : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ZelkSetSoundSystem(RecSystem, nullptr), 1);
    g_rec = Recorder{};
    g_variants.clear();
  }
  // Sound parts, recorder and frame rate are process-wide and would otherwise carry over into the
  // next test.
  void TearDown() override {
    InstallSoundParts(DefaultSoundParts());
    g_rec = Recorder{};
    ZelkSetFrameRate(0xFFFFFFFF, 1);
  }
  static void WithDecoders() {
    SoundParts parts{};
    parts.decoderSize = FakeDecoderSize;
    parts.decoderInit = FakeDecoderInit;
    InstallSoundParts(parts);
  }
  // The wanted ids must be set before the open uses them. movie_ holds the bytes while the handle
  // is in use, so close one handle before opening the next. A dropped track is no failure: the
  // error text has to stay empty.
  HZELK Open(std::vector<enc::TrackSpec> tracks, std::vector<uint32_t> ids, uint32_t flags = 0) {
    MovieRecipe r;
    r.frames = 40;
    r.layout.tracks = std::move(tracks);
    movie_ = MakeMovie(r);
    ZelkSetSoundTracks(uint32_t(ids.size()), ids.data());
    HZELK h = ZelkOpenMovie(movie_.data(), ZELK_OPEN_FROM_MEMORY | ZELK_OPEN_TRACKS | flags);
    EXPECT_NE(h, nullptr) << ZelkGetError();
    EXPECT_STREQ(ZelkGetError(), "");
    return h;
  }
  std::vector<uint8_t> movie_;
};

// Without a decoder no track can play: each one opened at the back end is closed again.
TEST_F(SoundOpen, WithoutADecoderEveryTrackIsDroppedSilently) {
  // The back end accepts both tracks, so the missing decoder alone is what drops them.
  g_rec.succeed = true;
  InstallSoundParts(SoundParts{});
  HZELK h = Open({{4000, 22050 | kPcm16, 0}, {4000, 22050 | kPcm16, 1}}, {0, 1});
  ASSERT_NE(h, nullptr);
  ZelkMovie* m = MovieOf(h);
  EXPECT_EQ(m->playingTrackCount, 0u);
  EXPECT_EQ(m->soundOn, 0u);
  EXPECT_EQ(g_rec.opens.size(), 2u);
  EXPECT_EQ(g_rec.closes, 2);
  EXPECT_EQ(m->tracks[0].rateFactor, kRateOne);
  ZelkCloseMovie(h);
  // Closing the movie must not close the dropped tracks a second time.
  EXPECT_EQ(g_rec.closes, 2);
}

// The device rate is the track rate times the frame rate in use over the movie's 25: 22050 × 50 ÷
// 25 = 44100, 44100 × 12 ÷ 25 = 21168, and 48000 × 150 ÷ 25 = 288000 is cut to 256000. Without
// ZELK_OPEN_FRAME_RATE the set rate is ignored. The recorder refuses these tracks but still logs
// the requests.
TEST_F(SoundOpen, DeviceRateFollowsTheFrameRateInUseUpTo256000) {
  struct Case {
    uint32_t trackRate, frameRate, flags, deviceRate;
  };
  for (const Case c :
       {Case{22050, 25, ZELK_OPEN_FRAME_RATE, 22050}, Case{22050, 50, ZELK_OPEN_FRAME_RATE, 44100},
        Case{22050, 50, 0, 22050}, Case{44100, 12, ZELK_OPEN_FRAME_RATE, 21168},
        Case{48000, 150, ZELK_OPEN_FRAME_RATE, 256000}}) {
    g_rec.opens.clear();
    ZelkSetFrameRate(c.frameRate, 1);
    HZELK h = Open({{4000, c.trackRate | kPcm16 | kTrackStereo, 0}}, {0}, c.flags);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(g_rec.opens.size(), 1u);
    EXPECT_EQ(g_rec.opens[0].rate, c.deviceRate) << c.trackRate << " at " << c.frameRate;
    EXPECT_EQ(g_rec.opens[0].bits, 16u);
    EXPECT_EQ(g_rec.opens[0].channels, 2u);
    ZelkCloseMovie(h);
  }
}

TEST_F(SoundOpen, TracksPlayInRequestOrderWithRingsAndDecodersInOneBlock) {
  g_rec.succeed = true;
  WithDecoders();
  const uint32_t mono8 = 11025 | kTrackVariant1;
  HZELK h =
      Open({{4000, 22050 | kPcm16, 0}, {2000, 22050 | kPcm16, 1}, {1000, mono8, 3}}, {3, 7, 0});
  ASSERT_NE(h, nullptr);
  ZelkMovie* m = MovieOf(h);
  ASSERT_EQ(m->playingTrackCount, 2u);
  EXPECT_EQ(m->playingTracks[0], 2u);  // id 3 first, id 7 ignored, then id 0
  EXPECT_EQ(m->playingTracks[1], 0u);
  EXPECT_EQ(m->soundOn, 1u);
  EXPECT_EQ(g_variants, (std::vector<uint32_t>{1, 0}));

  // tracks goes by playing order, not by place in the file, so a is id 3 and b is id 0.
  const AudioTrack& a = m->tracks[0];
  const AudioTrack& b = m->tracks[1];
  EXPECT_EQ(a.sampleRate, 11025u);
  EXPECT_EQ(a.eightBit, 1u);
  EXPECT_EQ(a.ring.bufferSize, 1280u + 16);  // 1000 × 5 ÷ 4 = 1250, up to 1280
  EXPECT_EQ(b.ring.bufferSize, 5120u + 16);  // 5000 up to 5120
  EXPECT_EQ(a.ring.bufferStart, static_cast<uint8_t*>(m->soundBufferBlock));
  EXPECT_EQ(a.ring.bufferEnd, a.ring.bufferStart + a.ring.bufferSize);
  // Ring and decoder follow each other without a gap, so the next ring starts 96 bytes after the
  // end of this one.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(a.ring.decoder), a.ring.bufferEnd);
  EXPECT_EQ(b.ring.bufferStart, a.ring.bufferEnd + kDecoderBytes);
  // Equal positions mean an empty ring: the silence lead is only sized by the open, not yet
  // written.
  EXPECT_EQ(a.ring.writePos, a.ring.bufferStart);
  EXPECT_EQ(a.ring.readPos, a.ring.bufferStart);
  // The rings are smaller than 750 ms of sound, so the silence lead fills all but 16 bytes.
  EXPECT_EQ(a.primeBytes, a.ring.bufferSize - 16);
  EXPECT_EQ(a.endFrame, 40 - 18);  // 3 × 25 ÷ 4 = 18 frames before the end
  EXPECT_EQ(a.rateFactor, kRateOne);
  // No service thread exists, so the playback calls will feed the tracks.
  EXPECT_EQ(a.serviceMode, 1u);
  EXPECT_EQ(m->onServiceList, 0u);

  // Another back end cannot take over while these tracks are open.
  EXPECT_EQ(ZelkSetSoundSystem(OtherSystem, nullptr), 0);
  ZelkCloseMovie(h);
  EXPECT_EQ(g_rec.pauses, 2);
  EXPECT_EQ(g_rec.closes, 2);
  EXPECT_EQ(ZelkSetSoundSystem(OtherSystem, nullptr), 1);
  EXPECT_EQ(ZelkSetSoundSystem(RecSystem, nullptr), 1);
}

// The device's own latency counts towards the 750 ms. At 176400 bytes a second, latency 0 gives
// 132300 bytes and 250 gives 88200. The ring holds at least 106000 × 5 ÷ 4 = 132500, so it does
// not limit the lead.
TEST_F(SoundOpen, PrimeBytesAreTheLeadOfSevenHundredFiftyMilliseconds) {
  g_rec.succeed = true;
  WithDecoders();
  for (const uint32_t latency : {0u, 250u, 900u}) {
    g_rec.latencyMs = latency;
    HZELK h = Open({{106000, 44100 | kPcm16 | kTrackStereo, 0}}, {0});
    ASSERT_NE(h, nullptr);
    const AudioTrack& t = MovieOf(h)->tracks[0];
    ASSERT_EQ(MovieOf(h)->playingTrackCount, 1u);
    // From 750 ms on there is no lead; without the check the unsigned subtraction would wrap.
    const uint32_t lead = latency >= 750 ? 0 : 750 - latency;
    // The mask rounds down to whole stereo frames of 4 bytes.
    EXPECT_EQ(t.primeBytes, (176400u * lead / 1000) & ~3u) << latency;
    ZelkCloseMovie(h);
  }
}

// The first two tracks go before the back end is asked, so it logs one open. The second would need
// 16000 × 5 ÷ 4 = 20000 bytes of ring, over its 16000. The survivor moves up to position 0 but
// keeps its file index 2.
TEST_F(SoundOpen, TracksThatCannotPlayAreRemovedInOrder) {
  g_rec.succeed = true;
  WithDecoders();
  const uint32_t noAudio = 22050 | kTrack16Bit;  // neither variant bit
  // 2 seconds of 8-bit mono 8000 Hz sound are 16000 bytes; this ring is larger.
  const uint32_t tooLarge = 8000 | kTrackVariant0;
  HZELK h = Open({{4000, noAudio, 0}, {16000, tooLarge, 1}, {4000, 22050 | kPcm16, 2}}, {0, 1, 2});
  ASSERT_NE(h, nullptr);
  ZelkMovie* m = MovieOf(h);
  ASSERT_EQ(m->playingTrackCount, 1u);
  EXPECT_EQ(m->playingTracks[0], 2u);
  EXPECT_EQ(g_rec.opens.size(), 1u);
  ZelkCloseMovie(h);

  // A refused device leaves the movie's open successful, with no playing track and a neutral rate
  // factor.
  g_rec.succeed = false;
  h = Open({{4000, 22050 | kPcm16, 0}}, {0});
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(MovieOf(h)->playingTrackCount, 0u);
  EXPECT_EQ(MovieOf(h)->tracks[0].rateFactor, kRateOne);
  ZelkCloseMovie(h);

  h = Open({{4000, 22050 | kPcm16, 0}}, {5});
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(MovieOf(h)->playingTrackCount, 0u);
  // The movie has no track with the wanted id, so no block is allocated.
  EXPECT_EQ(MovieOf(h)->soundBufferBlock, nullptr);
  ZelkCloseMovie(h);
}

// A null system is turned down with 0. BrokenSystem is accepted with 1, yet its null open does not
// replace the one already set, so the track still plays through RecOpen.
TEST_F(SoundOpen, SystemThatCannotWorkKeepsThePreviousTrackOpen) {
  EXPECT_EQ(ZelkSetSoundSystem(nullptr, nullptr), 0);
  EXPECT_EQ(ZelkSetSoundSystem(BrokenSystem, nullptr), 1);
  g_rec.succeed = true;
  WithDecoders();
  HZELK h = Open({{4000, 22050 | kPcm16, 0}}, {0});
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(MovieOf(h)->playingTrackCount, 1u);
  ZelkCloseMovie(h);
}

}  // namespace
}  // namespace zelk::test
