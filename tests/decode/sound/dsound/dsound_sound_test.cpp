// The DirectSound back end's arithmetic against a scripted buffer whose cursors the test moves:
// sizes, which tracks measure their rate, the first fill and the start, gaps and running low,
// volume and pan.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sdk/decode/sound/dsound/zelkds.h"
#include "zelk/zelk.h"

namespace zelk::test {
namespace {

// The functions in the table below keep no state of their own, so what they record or return lives
// in one global. The cursors stand still until a test sets them, and the clock until a test or a
// sleep through the table adds to it.
struct FakeDs {
  bool loads = true;
  uint32_t processors = 2;
  int creates = 0, releases = 0, plays = 0, stops = 0;
  std::vector<uint8_t> memory;
  uint32_t play = 0, write = 0;  // cursors
  uint32_t now = 10000;
  std::vector<int32_t> pans, volumes;
  std::vector<uint32_t> frequencies;
  int primaryFormats = 0;
} g_ds;

// Only the addresses matter, as distinct non-null handles.
int kObject, kBuffer, kPrimary;

// Filled by position, so the order must follow the members of DsCalls.
const DsCalls kFake = {
    [] { return int(g_ds.loads); },
    []() -> void* {
      ++g_ds.creates;
      return &kObject;
    },
    [](void*) { return 1; },
    [](void*) { ++g_ds.releases; },
    [](void*) -> void* { return &kPrimary; },
    [](void*, uint32_t, uint32_t, uint32_t) { ++g_ds.primaryFormats; },
    [](void*, uint32_t bytes, uint32_t, uint32_t, uint32_t) -> void* {
      // Neither 0 nor 0x80, so a buffer left unsilenced at open is noticed.
      g_ds.memory.assign(bytes, 0x5A);
      return &kBuffer;
    },
    [](void*, uint32_t* play, uint32_t* write) {
      *play = g_ds.play;
      *write = g_ds.write;
    },
    [](void*, uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
       uint32_t* secondBytes) {
      // A lock that runs past the end is split in two: in 106496 bytes, 8960 from offset 100000
      // give 6496 there and 2464 at the start. The offset must lie inside the buffer, or the
      // subtraction wraps.
      const uint32_t size = uint32_t(g_ds.memory.size());
      *first = g_ds.memory.data() + offset;
      *firstBytes = std::min(bytes, size - offset);
      *second = bytes > *firstBytes ? g_ds.memory.data() : nullptr;
      *secondBytes = bytes - *firstBytes;
      return int32_t(0);
    },
    [](void*, void*, uint32_t, void*, uint32_t) {},
    [](void*) {
      ++g_ds.plays;
      return int32_t(0);
    },
    [](void*) {
      ++g_ds.stops;
      return 1;
    },
    [](void*) { return 0; },
    [](void*, uint32_t) {},
    [](void*, uint32_t rate) { g_ds.frequencies.push_back(rate); },
    [](void*, int32_t pan) { g_ds.pans.push_back(pan); },
    [](void*, int32_t volume) { g_ds.volumes.push_back(volume); },
    [](void*) {},
    [](void*) {},
    [] { return g_ds.processors; },
    [] { return g_ds.now; },
    [](uint32_t ms) { g_ds.now += ms; },
};

class DsSound : public testing::Test {
 protected:
  void SetUp() override {
    g_ds = FakeDs{};
    SetDsCalls(&kFake);
    head_ = {};
    head_.frameCount = 250;
    head_.frameRate = 25;
    head_.frameRateDiv = 1;
  }
  // Closes while the fake table is still installed, since closing calls through it. The pointer is
  // null if nothing was opened or Close has cleared the track.
  void TearDown() override {
    if (track_.ops.close) track_.ops.close(&track_);
    SetDsCalls(nullptr);
  }
  bool Open(uint32_t rate, uint32_t bits, uint32_t channels) {
    ZelkSoundOpen open = DsInstall(nullptr);
    return open && open(&track_, rate, bits, channels, 0, &head_);
  }
  void Close() {
    track_.ops.close(&track_);
    track_ = {};
  }
  const DsTrack& P() const { return *reinterpret_cast<const DsTrack*>(track_.backEndArea); }
  // One round of the feeding protocol: ready, getBuffer, then submit of the full capacity. Returns
  // 0 when the track takes nothing.
  uint32_t Feed(uint8_t fill) {
    if (!track_.ops.ready(&track_)) return 0;
    void* dest;
    uint32_t capacity;
    if (!track_.ops.getBuffer(&track_, &dest, &capacity)) return 0;
    std::memset(dest, fill, capacity);
    track_.ops.submit(&track_, capacity);
    return capacity;
  }
  ZelkMovieHead head_;
  AudioTrack track_{};
};

// The first case runs at 176400 bytes a second. 0.6 s is 105840, rounded up to a multiple of 1024:
// 106496. 50 ms is 8820, rounded up to a multiple of 256: 8960. The low threshold is 0.7 of the
// buffer, rounded down: 74547. Rate tracking is expected for the lower rates, and only with more
// than one processor.
TEST_F(DsSound, SizesAndRateTrackingFollowTheFormatAndTheProcessors) {
  struct Case {
    uint32_t rate, bits, channels, processors, bufferBytes, chunkBytes, lowThreshold, lowWater;
    uint32_t trackRate;
  };
  for (const Case c : {Case{44100, 16, 2, 2, 106496, 8960, 74547, 8960, 0},
                       Case{22050, 16, 2, 2, 53248, 4608, 37273, 4608, 1},
                       Case{22050, 16, 2, 1, 53248, 4608, 37273, 4608, 0},
                       Case{11025, 8, 1, 4, 7168, 768, 5017, 1536, 1}}) {
    g_ds.processors = c.processors;
    ASSERT_TRUE(Open(c.rate, c.bits, c.channels));
    EXPECT_EQ(P().bufferBytes, c.bufferBytes) << c.rate;
    EXPECT_EQ(P().chunkBytes, c.chunkBytes) << c.rate;
    EXPECT_EQ(P().lowThreshold, c.lowThreshold) << c.rate;
    EXPECT_EQ(track_.lowWater, c.lowWater) << c.rate;
    EXPECT_EQ(P().trackRate, c.trackRate) << c.rate << " on " << c.processors;
    EXPECT_EQ(g_ds.memory[0], c.bits == 8 ? 0x80 : 0);  // silenced at open
    EXPECT_EQ(track_.rateFactor, 0x10000u);
    Close();
  }
  // Each open here installs first: the installer's probe makes the object and releases it with
  // its last user, the open makes it again and sets the primary format on it.
  EXPECT_EQ(g_ds.creates, 8);
  EXPECT_EQ(g_ds.releases, 8);
  EXPECT_EQ(g_ds.primaryFormats, 4);
}

TEST_F(DsSound, InstallerFailsWithoutTheLibrary) {
  g_ds.loads = false;
  EXPECT_EQ(DsInstall(nullptr), nullptr);
}

TEST_F(DsSound, AShortMoviePlaysAfterItsWholeSoundWasWritten) {
  head_.frameCount = 8;  // 0.32 s; 0.3 s of 44100 Hz stereo would be 52920 bytes
  head_.frameRate = 80;
  head_.frameRateDiv = 3;
  ASSERT_TRUE(Open(44100, 16, 2));
  // 8 frames at 80 / 3 a second last 0.3 s, so playback starts with the 106496-byte buffer only
  // partly filled.
  EXPECT_EQ(P().startFill, 52920u);
  EXPECT_EQ(Feed(0x11), 52920u);
  EXPECT_EQ(P().playing, 1u);
  EXPECT_EQ(g_ds.plays, 1);
  EXPECT_EQ(g_ds.memory[52919], 0x11);
  EXPECT_EQ(g_ds.memory[52920], 0);  // the rest plays the silence written at open
}

TEST_F(DsSound, ALateOrLowPollFillsSilenceAndReportsAnUnderrun) {
  ASSERT_TRUE(Open(44100, 16, 2));
  while (!P().playing) ASSERT_GT(Feed(0x22), 0u);
  EXPECT_EQ(P().writeOffset, 0u);  // a full buffer was written
  // 20 ms later the device has played 3528 bytes and the write cursor leads it.
  g_ds.now += 20;
  g_ds.play = 3528;
  g_ds.write = 3528 + 6000;
  EXPECT_EQ(track_.ops.ready(&track_), 0);  // 2504 free, less than a chunk
  g_ds.now += 40;
  g_ds.play = 3528 + 7056;
  g_ds.write = g_ds.play + 6000;
  EXPECT_EQ(track_.ops.ready(&track_), 1);
  // Writing stays 1024 bytes behind the play cursor, and the mask keeps whole 4-byte sample
  // frames: 10584 - 1024 = 9560, now more than a chunk of 8960.
  EXPECT_EQ(P().freeBytes, (3528u + 7056 - 1024) & ~3u);
  EXPECT_EQ(track_.underrun, 0u);
  EXPECT_EQ(Feed(0x33), P().playCursor - 1024);

  // 500 ms without a poll: the whole buffer is silenced and writing skips 100 ms ahead.
  const uint32_t before = P().writeOffset;
  g_ds.now += 500;
  // 500 ms would play 88200 bytes, but the cursor moves only 20000 in a nearly full buffer, so the
  // gap on the clock is what this poll must notice.
  g_ds.play = (g_ds.play + 20000) % 106496;
  g_ds.write = g_ds.play + 6000;
  track_.ops.ready(&track_);
  EXPECT_EQ(track_.underrun, 1u);
  EXPECT_EQ(P().writeOffset, (before + 2 * 8960) % 106496);
  for (uint8_t b : g_ds.memory) ASSERT_EQ(b, 0);
}

TEST_F(DsSound, VolumeAndPanInHundredthsOfADecibel) {
  ASSERT_TRUE(Open(44100, 16, 2));
  // back() relies on the open having set volume, pan and frequency once each.
  EXPECT_EQ(g_ds.volumes.back(), 0);
  EXPECT_EQ(g_ds.pans.back(), 0);
  EXPECT_EQ(g_ds.frequencies.back(), 44100u);
  struct Case {
    uint32_t volume;
    int32_t db;
  };
  // 0x7FFF is already full level and larger values stay at 0. 0x4000, about half, gives -10.03 dB,
  // a steeper curve than the 6.02 dB of a plain amplitude ratio. 0 and 1 both end at the floor of
  // -10000.
  for (const Case c :
       {Case{0x4000, -1003}, Case{0, -10000}, Case{1, -10000}, Case{0x7FFF, 0}, Case{0x10000, 0}}) {
    track_.ops.setVolume(&track_, c.volume);
    EXPECT_EQ(g_ds.volumes.back(), c.db) << c.volume;
  }
  struct PanCase {
    uint32_t pan;
    int32_t value;
  };
  // Linear around the centre 0x8000: 0x4000 lies halfway to the left, -5000. Values above 0x10000
  // are held at 10000.
  for (const PanCase c : {PanCase{0, -10000}, PanCase{0x8000, 0}, PanCase{0x10000, 10000},
                          PanCase{0x4000, -5000}, PanCase{0x30000, 10000}}) {
    track_.ops.setPan(&track_, c.pan);
    EXPECT_EQ(g_ds.pans.back(), c.value) << c.pan;
  }
}

TEST_F(DsSound, OffRewindsAndSilencesAndOnFillsAgainBeforePlaying) {
  ASSERT_TRUE(Open(44100, 16, 2));
  while (!P().playing) ASSERT_GT(Feed(0x44), 0u);
  EXPECT_EQ(track_.ops.onOff(&track_, 0), 0);
  EXPECT_EQ(g_ds.stops, 1);
  for (uint8_t b : g_ds.memory) ASSERT_EQ(b, 0);
  EXPECT_EQ(track_.ops.ready(&track_), 0);
  // Switching on does not start the device: the start fill has to be written again first.
  EXPECT_EQ(track_.ops.onOff(&track_, 1), 1);
  EXPECT_EQ(P().playing, 0u);
  EXPECT_EQ(P().freeBytes, P().startFill);
  // The fake's stop leaves the cursors alone, so the test performs the rewind itself.
  g_ds.play = g_ds.write = 0;
  while (!P().playing) ASSERT_GT(Feed(0x55), 0u);
  EXPECT_EQ(g_ds.plays, 2);
  EXPECT_EQ(track_.ops.pause(&track_, 1), 1);
  EXPECT_EQ(track_.ops.ready(&track_), 0);
  EXPECT_EQ(track_.ops.pause(&track_, 0), 0);
  // Unlike switching on, ending a pause plays at once, without a new fill.
  EXPECT_EQ(g_ds.plays, 3);
}

}  // namespace
}  // namespace zelk::test
