// The waveOut back end's arithmetic against a scripted wave-output device: sizes, priming and the
// start, running dry, the done-flag search, volume and pan, on/off and the measured rate.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sdk/decode/sound/waveout/zelkwo.h"
#include "zelk/zelk.h"

namespace zelk::test {
namespace {

// Stands in for the wave-output device by counting calls and recording what it is handed, with no
// sound played. The back end reaches it through the kFake table, and the tests drive a track
// through its ops and compare the records in g_wo with the expected sizes and order. Time and
// playback move only when a test moves them: `now` is a plain number, and a written buffer stays
// busy until Play sets its done flag. SetUp renews g_wo for each test.
struct FakeWaveOut {
  struct Write {
    int index;
    uint32_t bytes;
  };
  bool openWorks = true;
  int opens = 0, closes = 0, resets = 0, pauses = 0, restarts = 0;
  std::vector<WaveHeader*> headers;  // as prepared, in order
  std::vector<Write> writes;
  std::vector<uint32_t> volumes;
  uint32_t now = 5000;
  // A header's place in the order of preparation is its buffer index; one not prepared since the
  // last open gives -1.
  int IndexOf(WaveHeader* h) const {
    for (size_t i = 0; i < headers.size(); ++i)
      if (headers[i] == h) return int(i) % 8;
    return -1;
  }
} g_wo;

// Only has to be non-null: the fakes ignore the handle and nothing here dereferences it.
void* const kDevice = reinterpret_cast<void*>(0x1234);

// Filled by position, so the entries must keep the order of WaveOutCalls' members. Pause, restart,
// reset and close share one signature, and swapping two of them would still compile.
const WaveOutCalls kFake = {
    [](uint32_t, uint32_t, uint32_t) -> void* {
      ++g_wo.opens;
      // A reopened device gets its headers prepared afresh; without the clear, IndexOf would
      // search stale pointers as well.
      g_wo.headers.clear();
      return g_wo.openWorks ? kDevice : nullptr;
    },
    [](void*, WaveHeader* h) { g_wo.headers.push_back(h); },
    [](void*, WaveHeader* h) {
      // The length is copied now because the same header is written again later with another
      // length.
      g_wo.writes.push_back({g_wo.IndexOf(h), h->bufferLength});
    },
    [](void*) { ++g_wo.pauses; },
    [](void*) { ++g_wo.restarts; },
    [](void*) { ++g_wo.resets; },
    [](void*, WaveHeader*) {},
    [](void*) { ++g_wo.closes; },
    [](void*, uint32_t v) { g_wo.volumes.push_back(v); },
    [] { return g_wo.now; },
};

class WaveOutSound : public testing::Test {
 protected:
  void SetUp() override {
    g_wo = FakeWaveOut{};
    SetWaveOutCalls(&kFake);
    head_ = {};
    // 250 frames at 25 a second make 10 seconds, long enough that the movie's length does not
    // limit the start threshold.
    head_.frameCount = 250;
    head_.frameRate = 25;
    head_.frameRateDiv = 1;
  }
  // The track closes while the fake table is still set, since closing calls the device. Tests that
  // close a track themselves clear its ops, so it is not closed twice here.
  void TearDown() override {
    if (track_.ops.close) track_.ops.close(&track_);
    SetWaveOutCalls(nullptr);
  }
  bool Open(uint32_t rate, uint32_t bits, uint32_t channels) {
    ZelkSoundOpen open = WaveOutInstall(nullptr);
    return open && open(&track_, rate, bits, channels, 0, &head_);
  }
  const WaveOutTrack& P() const {
    return *reinterpret_cast<const WaveOutTrack*>(track_.backEndArea);
  }
  // One buffer of `bytes` bytes, if the device takes one; the index it went into, or -1.
  int Feed(uint32_t bytes) {
    if (!track_.ops.ready(&track_)) return -1;
    void* dest;
    uint32_t capacity;
    EXPECT_EQ(track_.ops.getBuffer(&track_, &dest, &capacity), 1);
    // Read before the submit, while the buffer being filled is still the current one.
    const int index = P().current;
    std::memset(dest, 0x22, bytes);
    EXPECT_EQ(track_.ops.submit(&track_, bytes), 1);
    return index;
  }
  void Play(int index) { P().headers[index]->flags |= kWaveHeaderDone; }
  ZelkMovieHead head_;
  AudioTrack track_{};
};

TEST_F(WaveOutSound, SizesAndSilenceFollowTheFormat) {
  struct Case {
    uint32_t rate, bits, channels, bufferBytes, startThreshold, lowWater;
    uint8_t silence;
  };
  // 44100 Hz, 16-bit stereo is 176400 bytes a second: 50 ms is 8820, rounded up to a multiple of
  // 32 gives 8832, and 200 ms is 35280, which gives 35296. For 22050 bytes a second the same steps
  // give 1120 and 4416.
  for (const Case c :
       {Case{44100, 16, 2, 8832, 35296, 8832, 0}, Case{22050, 8, 1, 1120, 4416, 2240, 0x80}}) {
    track_ = {};
    ASSERT_TRUE(Open(c.rate, c.bits, c.channels));
    EXPECT_EQ(P().bufferBytes, c.bufferBytes);
    EXPECT_EQ(P().startThreshold, c.startThreshold);
    EXPECT_EQ(track_.lowWater, c.lowWater);
    EXPECT_EQ(track_.latencyMs, 0u);
    ASSERT_EQ(g_wo.headers.size(), 8u);
    // Fresh buffers carry the done flag so that they count as free, and they lie end to end in one
    // block. Silence is 0x80 in unsigned 8-bit sound and 0 in 16-bit.
    for (uint32_t i = 0; i < 8; ++i) {
      EXPECT_EQ(g_wo.headers[i]->flags & kWaveHeaderDone, kWaveHeaderDone);
      EXPECT_EQ(g_wo.headers[i]->bufferLength, c.bufferBytes);
      const auto* data = reinterpret_cast<const uint8_t*>(g_wo.headers[i]->data);
      EXPECT_EQ(data, P().data + i * c.bufferBytes);
      EXPECT_EQ(data[0], c.silence);
      EXPECT_EQ(data[c.bufferBytes - 1], c.silence);
    }
    track_.ops.close(&track_);
    track_.ops = {};
  }
  g_wo.openWorks = false;
  track_ = {};
  EXPECT_FALSE(Open(44100, 16, 2));
  track_.ops = {};
}

TEST_F(WaveOutSound, FourthBufferStartsTheDeviceAndRunningDryPrimesAgainFromBufferZero) {
  ASSERT_TRUE(Open(44100, 16, 2));
  // Three buffers hold 26496 bytes, short of the 35296 threshold; the fourth makes 35328 and
  // releases all of them in order.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Feed(8832), k);
  EXPECT_TRUE(g_wo.writes.empty());
  EXPECT_EQ(Feed(8832), 3);
  ASSERT_EQ(g_wo.writes.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(g_wo.writes[k].index, k);
    EXPECT_EQ(g_wo.writes[k].bytes, 8832u);
  }
  EXPECT_EQ(Feed(5000), 4);  // started: written at once with its own length
  EXPECT_EQ(g_wo.writes.back().bytes, 5000u);
  for (int k = 5; k < 8; ++k) EXPECT_EQ(Feed(8832), k);
  EXPECT_EQ(Feed(8832), -1);  // all eight queued
  Play(2);
  EXPECT_EQ(Feed(8832), 2);  // the next in order is busy: the first done one
  for (int k = 0; k < 8; ++k) Play(k);
  // Running dry is noticed by the next readiness check, not when the last buffer finishes.
  EXPECT_EQ(track_.underrun, 0u);
  EXPECT_EQ(Feed(8832), 0);
  EXPECT_EQ(track_.underrun, 1u);
  EXPECT_EQ(P().started, 0u);
  EXPECT_EQ(g_wo.writes.size(), 9u);  // priming again: nothing written yet
}

TEST_F(WaveOutSound, ShortMoviesStartOnceAllTheirSoundIsSubmittedAndPlayOnlyWhatWasGiven) {
  head_.frameCount = 3;  // 120 ms
  ASSERT_TRUE(Open(44100, 16, 2));
  // 120 ms at 176400 bytes a second is 21168, which is 8832 + 8832 + 3504. The usual 35296 could
  // never be reached.
  EXPECT_EQ(P().startThreshold, 21168u);
  Feed(8832);
  Feed(8832);
  EXPECT_TRUE(g_wo.writes.empty());
  Feed(3504);
  ASSERT_EQ(g_wo.writes.size(), 3u);
  EXPECT_EQ(g_wo.writes[2].bytes, 3504u);
}

TEST_F(WaveOutSound, VolumeAndPanGiveTheChannelLevels) {
  struct Case {
    uint32_t volume, pan, leftRight;
  };
  // The low word is the left level and the high word the right, each at most 0x7FFF. Pan lowers
  // the far channel only: volume 0x8000 at pan 0 gives 16383 left and 0 right. Larger volumes and
  // pans are clamped.
  for (const Case c :
       {Case{0x10000, 0x8000, 32766 | (32767u << 16)},
        Case{0x20000, 0x7FFF, 32767 | (32767u << 16)}, Case{0x8000, 0, 16383},
        Case{0xFFFF, 0x10000, 0x7FFFu << 16}, Case{0x10000, 0x20000, 0x7FFFu << 16}}) {
    track_ = {};
    g_wo.volumes.clear();
    ASSERT_TRUE(Open(22050, 16, 2));
    EXPECT_TRUE(g_wo.volumes.empty());  // untouched until first set
    track_.ops.setVolume(&track_, c.volume);
    track_.ops.setPan(&track_, c.pan);
    ASSERT_EQ(g_wo.volumes.size(), 2u);
    EXPECT_EQ(g_wo.volumes[1], c.leftRight) << std::hex << c.volume << " " << c.pan;
    track_.ops.close(&track_);
    track_.ops = {};
  }
}

TEST_F(WaveOutSound, OffAndOnGiveAFreshSilentDeviceThatPrimesAgain) {
  ASSERT_TRUE(Open(44100, 16, 2));
  for (int k = 0; k < 5; ++k) Feed(8832);
  EXPECT_EQ(track_.ops.onOff(&track_, 0), 0);
  EXPECT_EQ(g_wo.resets, 1);
  EXPECT_EQ(g_wo.closes, 1);
  EXPECT_EQ(track_.ops.ready(&track_), 0);
  EXPECT_EQ(track_.ops.onOff(&track_, 0), 0);
  EXPECT_EQ(track_.ops.onOff(&track_, 1), 1);
  EXPECT_EQ(g_wo.opens, 2);
  // Feed filled this buffer with 0x22, so a zero shows that the silence was written again.
  EXPECT_EQ(P().data[0], 0);
  g_wo.writes.clear();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Feed(8832), k);
  EXPECT_TRUE(g_wo.writes.empty());
  Feed(8832);
  EXPECT_EQ(g_wo.writes.size(), 4u);

  EXPECT_EQ(track_.ops.pause(&track_, 1), 1);
  EXPECT_EQ(track_.ops.ready(&track_), 0);
  EXPECT_EQ(track_.ops.pause(&track_, 0), 0);
  EXPECT_EQ(g_wo.pauses, 1);
  EXPECT_EQ(g_wo.restarts, 1);
}

TEST_F(WaveOutSound, RateTrackerMeasuresTheWritesAfterTheFirstSixteenHundredMs) {
  ASSERT_TRUE(Open(22050, 16, 2));  // 88200 bytes a second
  // The device plays 2% slow, returning the oldest written buffer once it has been played.
  double played = 0;
  size_t oldest = 0;
  // Each pass is one millisecond, in which a started device plays 86.436 bytes. The remainder is
  // carried over, so rounding does not bend the measured rate.
  for (uint32_t ms = 0; ms < 12000; ++ms) {
    ++g_wo.now;
    if (P().started) played += 88200 * 0.98 / 1000;
    while (oldest < g_wo.writes.size() && played >= g_wo.writes[oldest].bytes) {
      played -= g_wo.writes[oldest].bytes;
      Play(g_wo.writes[oldest++].index);
    }
    // Feed does the work in the condition, refilling until no buffer is free, so the device never
    // runs dry.
    while (Feed(P().bufferBytes) >= 0) {
    }
    if (ms == 1500) {
      EXPECT_EQ(track_.rateFactor, 0u);  // not measured yet (the library reads 0 as 1.0)
    }
  }
  EXPECT_EQ(track_.underrun, 0u);
  // A slow device gives a factor above one: 1 / 0.98 is about 1.0204, or 66873 in 16.16 fixed
  // point.
  EXPECT_NEAR(track_.rateFactor / 65536.0, 1 / 0.98, 0.005);
  track_.ops.pause(&track_, 1);
  track_.ops.pause(&track_, 0);
  // A pause discards the measurement and leaves an explicit 1.0, not the 0 of a track never
  // measured.
  EXPECT_EQ(track_.rateFactor, 0x10000u);
}

}  // namespace
}  // namespace zelk::test
