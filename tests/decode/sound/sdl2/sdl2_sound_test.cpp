// The SDL2 back end's arithmetic against a scripted SDL: sizes, priming, the queue limit, running
// dry, the measured rate, levels and the speaker matrix, pause and on/off.
#if defined(ZELK_SOUND_SDL2)
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sdk/decode/sound/sdl2/zelksdl2.h"
#include "zelk/zelk.h"

namespace zelk::test {
namespace {

// State shared by the scripted calls in kFake, which capture nothing and so need it global. SetUp
// replaces it whole, so no test sees another's device.
struct FakeSdl {
  struct OpenCall {
    uint32_t rate, bits, channels, samples;
  };
  bool initWorks = true;
  bool openWorks = true;
  std::vector<OpenCall> opens;
  std::vector<int> pauses;  // arguments in order
  std::vector<uint8_t> queuedData;
  // The queue call raises it and the clear call zeroes it; otherwise a test lowers it by hand to
  // play the part of the device.
  uint32_t pending = 0;  // bytes the device has not taken yet
  uint32_t closes = 0;
  uint32_t now = 1000;
  uint32_t lastDevice = 0;
} g_sdl;

const Sdl2Calls kFake = {
    [] { return int(g_sdl.initWorks); },
    [](uint32_t rate, uint32_t bits, uint32_t channels, uint32_t samples, uint32_t* obtained) {
      g_sdl.opens.push_back({rate, bits, channels, samples});
      *obtained = samples;
      // Device ids start at 2 and 0 stands for failure; a refused open uses up no id.
      return g_sdl.openWorks ? ++g_sdl.lastDevice + 1 : 0u;
    },
    [](uint32_t, int pause) { g_sdl.pauses.push_back(pause); },
    [](uint32_t, const void* data, uint32_t bytes) {
      const uint8_t* p = static_cast<const uint8_t*>(data);
      g_sdl.queuedData.insert(g_sdl.queuedData.end(), p, p + bytes);
      g_sdl.pending += bytes;
      return 1;
    },
    [](uint32_t) { return g_sdl.pending; },
    [](uint32_t) { g_sdl.pending = 0; },
    [](uint32_t) { ++g_sdl.closes; },
    [] { return g_sdl.now; },
};

class Sdl2Sound : public testing::Test {
 protected:
  // At 10 s the movie is long enough that its length does not cap the start amount.
  void SetUp() override {
    g_sdl = FakeSdl{};
    SetSdl2Calls(&kFake);
    head_ = {};
    head_.frameCount = 250;  // 10 s at 25 fps
    head_.frameRate = 25;
    head_.frameRateDiv = 1;
  }
  // The close comes first so that it still reaches the fake calls. A test that has closed its
  // track, or failed to open it, clears ops so that nothing is closed twice here.
  void TearDown() override {
    if (track_.ops.close) track_.ops.close(&track_);
    SetSdl2Calls(nullptr);
  }
  bool Open(uint32_t rate, uint32_t bits, uint32_t channels) {
    ZelkSoundOpen open = Sdl2Install(nullptr);
    return open && open(&track_, rate, bits, channels, 0, &head_);
  }
  // The back end keeps its own state inside backEndArea, so this means something only after a
  // successful Open.
  const Sdl2Track& P() const { return *reinterpret_cast<const Sdl2Track*>(track_.backEndArea); }
  // One pump round: a buffer filled with `fill` while the device is ready.
  bool Feed(uint32_t bytes, uint8_t fill = 0x11) {
    if (!track_.ops.ready(&track_)) return false;
    void* dest;
    uint32_t capacity;
    EXPECT_EQ(track_.ops.getBuffer(&track_, &dest, &capacity), 1);
    EXPECT_LE(bytes, capacity);
    std::memset(dest, fill, bytes);
    return track_.ops.submit(&track_, bytes) == 1;
  }
  ZelkMovieHead head_;
  AudioTrack track_{};
};

// The expected sizes fit 50 ms per buffer and 200 ms to start, both rounded up to 32 bytes. At
// 176400 bytes a second, 8820 becomes 8832 and 35280 becomes 35296. Low water counts 16-bit ring
// bytes, so the 8-bit device has 2 × 1120 = 2240. Latency is the device buffer's length: 4096 ×
// 1000 ÷ 44100 = 92 ms, rounded down.
TEST_F(Sdl2Sound, SizesFollowTheDeviceFormat) {
  struct Case {
    uint32_t rate, bits, channels, bufferBytes, startThreshold, lowWater, samples, latencyMs;
  };
  for (const Case c : {Case{44100, 16, 2, 8832, 35296, 8832, 4096, 92},
                       Case{22050, 8, 1, 1120, 4416, 2240, 2048, 92},
                       Case{48000, 16, 1, 4800, 19200, 4800, 4096, 85}}) {
    track_ = {};
    g_sdl.opens.clear();
    ASSERT_TRUE(Open(c.rate, c.bits, c.channels));
    EXPECT_EQ(P().bufferBytes, c.bufferBytes) << c.rate;
    EXPECT_EQ(P().startThreshold, c.startThreshold) << c.rate;
    EXPECT_EQ(track_.lowWater, c.lowWater) << c.rate;
    EXPECT_EQ(track_.latencyMs, c.latencyMs) << c.rate;
    EXPECT_EQ(track_.rateFactor, 0x10000u);
    ASSERT_EQ(g_sdl.opens.size(), 1u);
    EXPECT_EQ(g_sdl.opens[0].samples, c.samples);
    EXPECT_EQ(g_sdl.opens[0].bits, c.bits);
    track_.ops.close(&track_);
    track_.ops = {};
  }
}

// Two separate failures: when SDL does not start, the install gives no open function; when the
// device is refused, the open function itself fails.
TEST_F(Sdl2Sound, InstallAndOpenFailWithoutADevice) {
  g_sdl.initWorks = false;
  EXPECT_EQ(Sdl2Install(nullptr), nullptr);
  g_sdl.initWorks = true;
  g_sdl.openWorks = false;
  EXPECT_FALSE(Open(44100, 16, 2));
  track_.ops = {};
}

TEST_F(Sdl2Sound, DevicePlaysOnceTheStartAmountIsQueuedAndAgainAfterRunningDry) {
  ASSERT_TRUE(Open(44100, 16, 2));
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(Feed(8832));
  // Three buffers are 26496 bytes, still below the start amount, so no pause call may have come
  // yet.
  EXPECT_TRUE(g_sdl.pauses.empty());
  ASSERT_TRUE(Feed(8832));  // 35328 ≥ 35296: the fourth buffer starts the device
  EXPECT_EQ(g_sdl.pauses, (std::vector<int>{0}));
  for (int k = 0; k < 4; ++k) ASSERT_TRUE(Feed(8832));
  EXPECT_FALSE(track_.ops.ready(&track_));  // eight buffers queued: full
  EXPECT_EQ(track_.underrun, 0u);

  g_sdl.pending = 0;  // the device played everything
  // The ready call is what notices the empty queue: it counts the underrun and pauses the device,
  // so the queue must reach the start amount again before sound resumes.
  EXPECT_TRUE(track_.ops.ready(&track_));
  EXPECT_EQ(track_.underrun, 1u);
  EXPECT_EQ(g_sdl.pauses, (std::vector<int>{0, 1}));
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(Feed(8832));
  EXPECT_EQ(g_sdl.pauses.size(), 2u);
  ASSERT_TRUE(Feed(8832));
  EXPECT_EQ(g_sdl.pauses, (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(g_sdl.queuedData.size(), 12u * 8832);
}

// The whole movie is less than the usual 35296 bytes, and waiting for that amount would leave the
// device paused for good. Two buffers make 17664, and the last 3504 reach 21168 exactly.
TEST_F(Sdl2Sound, AMovieShorterThanTheStartAmountPlaysOnceAllOfItIsQueued) {
  head_.frameCount = 3;  // 120 ms: 21168 bytes
  ASSERT_TRUE(Open(44100, 16, 2));
  EXPECT_EQ(P().startThreshold, 21168u);
  ASSERT_TRUE(Feed(8832));
  ASSERT_TRUE(Feed(8832));
  EXPECT_TRUE(g_sdl.pauses.empty());
  ASSERT_TRUE(Feed(3504));
  EXPECT_EQ(g_sdl.pauses, (std::vector<int>{0}));
  // Running dry after the whole movie was queued: whatever comes next plays at once.
  g_sdl.pending = 0;
  EXPECT_TRUE(track_.ops.ready(&track_));
  EXPECT_EQ(track_.underrun, 1u);
  ASSERT_TRUE(Feed(400));
  EXPECT_EQ(g_sdl.pauses, (std::vector<int>{0, 1, 0}));
}

// Simulates 20 s in steps of 13 ms with a device at, below and above its nominal 44100 bytes a
// second. The factor is the inverse of the speed: 0.99 gives about 1.0101 and 1.02 about 0.9804.
TEST_F(Sdl2Sound, RateFactorFollowsWhatTheDeviceReallyConsumes) {
  for (const double speed : {1.0, 0.99, 1.02}) {
    g_sdl = FakeSdl{};
    track_ = {};
    ASSERT_TRUE(Open(22050, 16, 1));
    double consumed = 0;
    uint32_t taken = 0;
    for (uint32_t ms = 0; ms < 20000; ms += 13) {
      g_sdl.now += 13;
      if (P().started) {
        consumed += 44100.0 * speed * 0.013;
        // Subtracting running totals keeps the fraction of a step, 573.3 bytes at normal speed,
        // from being lost. The device cannot take more than is queued.
        const uint32_t take = std::min<uint32_t>(uint32_t(consumed) - taken, g_sdl.pending);
        g_sdl.pending -= take;
        taken += take;
      }
      while (Feed(P().bufferBytes)) {
      }
    }
    EXPECT_NEAR(track_.rateFactor / 65536.0, 1.0 / speed, 0.003) << speed;
    // A resume measures afresh.
    track_.ops.pause(&track_, 1);
    track_.ops.pause(&track_, 0);
    EXPECT_EQ(track_.rateFactor, 0x10000u);
    track_.ops.close(&track_);
    track_.ops = {};
  }
}

// Reads the i-th little-endian sample; the cast restores the sign, so bytes 00 80 give -32768.
int16_t Sample(const std::vector<uint8_t>& data, size_t i) {
  return int16_t(data[2 * i] | (data[2 * i + 1] << 8));
}

// Each submit sends one stereo frame, and settings carry over to the next. Volume 0x8000 halves
// 20000 to 10000, pan 0x10000 silences the left, and pan 0x4000 keeps the left and halves the
// right to -10000.
TEST_F(Sdl2Sound, VolumePanAndSpeakerMatrixChangeOnlyWhatTheyAskFor) {
  ASSERT_TRUE(Open(44100, 16, 2));
  auto submit = [&](int16_t left, int16_t right) {
    void* dest;
    uint32_t capacity;
    ASSERT_TRUE(track_.ops.ready(&track_));
    ASSERT_EQ(track_.ops.getBuffer(&track_, &dest, &capacity), 1);
    const int16_t frame[2] = {left, right};
    std::memcpy(dest, frame, 4);
    ASSERT_EQ(track_.ops.submit(&track_, 4), 1);
  };
  submit(-32768, 12345);  // initial settings: bit for bit
  track_.ops.setVolume(&track_, 0x8000);
  submit(20000, -20000);
  track_.ops.setVolume(&track_, 0x20000);  // counts as 1.0
  track_.ops.setPan(&track_, 0x10000);     // right only
  submit(20000, -20000);
  track_.ops.setPan(&track_, 0x4000);  // right at half
  submit(20000, -20000);
  // Back to the centre, so that the matrix alone shapes the last frame.
  track_.ops.setPan(&track_, 0x8000);
  const float swap[16] = {0, 1, 1, 0};  // left speaker gets the right channel and the reverse
  track_.ops.setSpeakerVolumes(&track_, swap, 8);
  submit(111, -222);
  const std::vector<int16_t> expected = {-32768, 12345, 10000,  -10000, 0,
                                         -20000, 20000, -10000, -222,   111};
  ASSERT_EQ(g_sdl.queuedData.size(), expected.size() * 2);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Sample(g_sdl.queuedData, i), expected[i]);
}

TEST_F(Sdl2Sound, PauseHoldsTheDeviceAndOnOffOpensAFreshOne) {
  ASSERT_TRUE(Open(22050, 8, 1));
  // Four buffers make 4480 bytes and pass the start amount of 4416.
  for (int k = 0; k < 4; ++k) ASSERT_TRUE(Feed(1120, 0x80));
  ASSERT_EQ(g_sdl.pauses, (std::vector<int>{0}));
  EXPECT_EQ(track_.ops.pause(&track_, 1), 1);
  EXPECT_FALSE(track_.ops.ready(&track_));
  EXPECT_EQ(track_.ops.pause(&track_, 0), 0);
  EXPECT_EQ(g_sdl.pauses, (std::vector<int>{0, 1, 0}));

  EXPECT_EQ(track_.ops.onOff(&track_, 0), 0);
  EXPECT_EQ(g_sdl.closes, 1u);
  // The fake's close leaves pending alone, so zero here proves that the queue was cleared by its
  // own call.
  EXPECT_EQ(g_sdl.pending, 0u);  // the queue was dropped
  EXPECT_FALSE(track_.ops.ready(&track_));
  EXPECT_EQ(track_.ops.onOff(&track_, 0), 0);
  EXPECT_EQ(track_.ops.onOff(&track_, 1), 1);
  EXPECT_EQ(g_sdl.opens.size(), 2u);
  EXPECT_EQ(track_.ops.onOff(&track_, 1), 1);
  EXPECT_EQ(g_sdl.opens.size(), 2u);
  // The new device primes again before it plays.
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(Feed(1120, 0x80));
  // Still three: switching off and on made no pause call, and the new device waits for its fourth
  // buffer.
  EXPECT_EQ(g_sdl.pauses.size(), 3u);
  ASSERT_TRUE(Feed(1120, 0x80));
  EXPECT_EQ(g_sdl.pauses.size(), 4u);
}

}  // namespace
}  // namespace zelk::test
#endif
