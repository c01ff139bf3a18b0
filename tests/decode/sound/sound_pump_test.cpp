// The pump, the silence prefill and switching sound off and on, on a hand-made movie record with
// one track on a scripted device, fed from the caller's thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "decode/sound/scripted_sound.h"
#include "sdk/decode/sound/zelksound.h"
#include "sdk/decode/zelkmovie.h"

namespace zelk::test {
namespace {

class OneTrack : public testing::Test {
 protected:
  void SetUp() override { Make(1024, 16); }
  void TearDown() override { ScriptedSound::Reset(); }

  // Rebuilds device, movie and track, so a test can call it for each case. bufferSize includes the
  // gap: a 1024-byte ring spans 1040.
  void Make(uint32_t ringBytes, uint32_t bits) {
    ScriptedSound::Reset();
    movie_ = {};
    track_ = {};
    ScriptedSound::Open(&track_, 22050, bits, 1, 0, nullptr);
    storage_.assign(ringBytes + kAudioRingGap + 32, 0);
    // Moves the start up to a 16-byte boundary: an address ending in 8 moves by 8, an aligned one
    // by 16. The 32 extra bytes leave room for that.
    uint8_t* start = storage_.data() + (16 - reinterpret_cast<uintptr_t>(storage_.data()) % 16);
    track_.ring.bufferSize = ringBytes + kAudioRingGap;
    track_.ring.bufferStart = start;
    track_.ring.bufferEnd = start + track_.ring.bufferSize;
    track_.ring.readPos = track_.ring.writePos = start;
    track_.eightBit = bits == 8;
    // Mode 1 is fed by the caller and needs no sound lock, which is not created here.
    track_.serviceMode = 1;
    track_.endFrame = 100;
    movie_.tracks = &track_;
    movie_.playingTrackCount = 1;
    movie_.framesDecoded = 1;
    movie_.frameNum = 2;
    movie_.soundOn = 1;
  }
  // Puts `bytes` counting bytes into the ring starting at ring offset `at`, as the decode would.
  std::vector<uint8_t> Fill(uint32_t at, uint32_t bytes, uint8_t seed = 1) {
    AudioRing& r = track_.ring;
    std::vector<uint8_t> data(bytes);
    // 7 shares no factor with 256, so the pattern repeats only after 256 bytes and a shifted copy
    // shows.
    for (uint32_t i = 0; i < bytes; ++i) data[i] = uint8_t(seed + i * 7);
    r.readPos = r.bufferStart + at;
    uint32_t pos = at;
    for (uint8_t b : data) {
      r.bufferStart[pos] = b;
      // `bytes` must stay below bufferSize, since a completely full ring would have equal
      // positions and count as empty.
      pos = (pos + 1) % r.bufferSize;
    }
    r.writePos = r.bufferStart + pos;
    return data;
  }
  ScriptedDevice& Device() { return *ScriptedSound::devices.back(); }
  uint32_t Used() const {
    return AudioRingBytesInUse(track_.ring.writePos, track_.ring.readPos, track_.ring.bufferSize);
  }

  ZelkMovie movie_;
  AudioTrack track_;
  std::vector<uint8_t> storage_;
};

// A buffer goes out only while more than lowWater is in the ring: 900, 644 and 388 each give 256,
// then 132 stays, so 768 are played. Exactly 256 gives nothing, as frame 100 is not yet past
// endFrame. From frame 101 the rest goes too, short last buffer included.
TEST_F(OneTrack, PumpKeepsLowWaterBackUntilTheMovieIsNearItsEnd) {
  struct Case {
    uint32_t used, lowWater, frameNum, played;
  };
  // Device buffers of 256 bytes; endFrame is 100.
  for (const Case c : {Case{900, 256, 2, 768}, Case{900, 256, 101, 900}, Case{256, 256, 100, 0},
                       Case{200, 256, 101, 200}, Case{900, 0, 2, 900}}) {
    Make(1024, 16);
    Device().bufferBytes = 256;
    track_.lowWater = c.lowWater;
    movie_.frameNum = c.frameNum;
    const std::vector<uint8_t> data = Fill(0, c.used);
    PumpSound(&movie_);
    ASSERT_EQ(Device().played.size(), c.played) << c.used << " at frame " << c.frameNum;
    EXPECT_TRUE(std::equal(Device().played.begin(), Device().played.end(), data.begin()));
    EXPECT_EQ(Used(), c.used - c.played);
  }
}

TEST_F(OneTrack, PumpCopiesAcrossTheRingEndInOrder) {
  for (const uint32_t at : {1040u - 300, 1040u - 1, 1040u}) {  // 1040 = bufferEnd
    Make(1024, 16);
    const std::vector<uint8_t> data = Fill(at % 1040, 600);
    // A read position standing at the end itself must count as the start.
    if (at == 1040) track_.ring.readPos = track_.ring.bufferEnd;
    PumpSound(&movie_);
    EXPECT_EQ(Device().played, data) << at;
    EXPECT_EQ(Used(), 0u);
  }
}

// The high byte plus 0x80 gives the unsigned sample: 0x1234 becomes 0x12 + 0x80 = 0x92, and -32768
// becomes 0. Seven samples go out as 3, 3 and 1 bytes.
TEST_F(OneTrack, EightBitDevicesGetTheHighByteAsUnsignedAndHalfTheBytes) {
  Make(1024, 8);
  Device().bufferBytes = 3;  // 3 device bytes take 6 ring bytes
  const int16_t samples[] = {0, 0x1234, -32768, 32767, -1, 0x0100, 0x7F00};
  std::memcpy(track_.ring.bufferStart, samples, sizeof(samples));
  track_.ring.writePos = track_.ring.bufferStart + sizeof(samples);
  PumpSound(&movie_);
  EXPECT_EQ(Device().played, (std::vector<uint8_t>{0x80, 0x92, 0x00, 0xFF, 0x7F, 0x81, 0xFF}));
}

TEST_F(OneTrack, PumpWaitsForTheFirstDecodeAndForAFreeSoundLock) {
  Fill(0, 500);
  movie_.framesDecoded = 0;
  PumpSound(&movie_);
  EXPECT_TRUE(Device().played.empty());

  movie_.framesDecoded = 1;
  track_.serviceMode = 0;  // fed by the sound thread: the pump only tries the lock
  ASSERT_EQ(NuvLockCreate(&movie_.soundLock, NUV_LOCK_TIMED), 1);
  std::thread([&] {
    NuvLockTake(&movie_.soundLock);
    PumpSound(&movie_);  // re-entrant for its owner
    NuvLockRelease(&movie_.soundLock);
  }).join();
  EXPECT_EQ(Device().played.size(), 500u);
  Fill(0, 300);
  // This thread holds the lock while another one pumps. A pump that waited would never let join
  // return; it has to give up and leave the 300 bytes.
  NuvLockTake(&movie_.soundLock);
  std::thread([&] { PumpSound(&movie_); }).join();
  NuvLockRelease(&movie_.soundLock);
  EXPECT_EQ(Device().played.size(), 500u);
  NuvLockDestroy(&movie_.soundLock);
}

// Silence tops the ring up to primeBytes and goes in before readPos: 400 − 100 = 300 bytes. From
// offset 100 it wraps back to 840. With 600 bytes in use nothing is added.
TEST_F(OneTrack, PrefillPutsSilenceBeforeTheOldContents) {
  struct Case {
    uint32_t at, used, prime;
  };
  for (const Case c :
       {Case{500, 100, 400}, Case{100, 100, 400}, Case{0, 100, 1000}, Case{200, 600, 400}}) {
    Make(1024, 16);
    const std::vector<uint8_t> data = Fill(c.at, c.used);
    // Stale bytes where the silence goes.
    for (uint32_t i = 0; i < 1040; ++i)
      if (AudioRingBytesInUse(track_.ring.bufferStart + i, track_.ring.readPos, 1040) >= c.used)
        track_.ring.bufferStart[i] = 0x55;
    track_.primeBytes = c.prime;
    AudioTrackPrefillSilence(&track_);
    const uint32_t silence = c.used >= c.prime ? 0 : c.prime - c.used;
    ASSERT_EQ(Used(), c.used + silence) << c.at;
    // Past endFrame, so the pump keeps no low water back.
    movie_.frameNum = 101;
    PumpSound(&movie_);
    std::vector<uint8_t> expected(silence, 0);
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(Device().played, expected) << c.at;
  }
}

// Switching off discards the 300 old bytes and leaves 400 of silence. On frame 1 with nothing
// decoded the ring stays empty; once frame 1 is decoded it is primed as on later frames.
TEST_F(OneTrack, SwitchingOffEmptiesTheRingAndLeavesThePrimeSilence) {
  struct Case {
    uint32_t frameNum, lastDecoded, usedAfterOff;
  };
  for (const Case c : {Case{500, 499, 400}, Case{1, 0, 0}, Case{1, 1, 400}}) {
    Make(1024, 16);
    track_.primeBytes = 400;
    movie_.frameNum = c.frameNum;
    movie_.lastDecodedFrame = c.lastDecoded;
    Fill(100, 300);
    EXPECT_EQ(SoundOnOff(&movie_, 0), 0);
    EXPECT_EQ(movie_.soundOn, 0u);
    EXPECT_EQ(Used(), c.usedAfterOff) << c.frameNum;
    const uint8_t* p = track_.ring.readPos;
    for (uint32_t i = 0; i < c.usedAfterOff; ++i, ++p) {
      if (p == track_.ring.bufferEnd) p = track_.ring.bufferStart;
      ASSERT_EQ(*p, 0) << i;
    }
    // Set to nonzero values so that the clearing by the switch on can be seen.
    movie_.clockBaseTime = 1234;
    movie_.pauseOffset = 5;
    EXPECT_EQ(SoundOnOff(&movie_, 1), 1);
    EXPECT_EQ(movie_.soundOn, 1u);
    EXPECT_EQ(movie_.clockBaseTime, 0u);
    EXPECT_EQ(movie_.pauseOffset, 0u);
    EXPECT_EQ(Device().onOffs, (std::vector<int>{0, 1}));
  }
  // Switching on a device that is on changes nothing in the clock.
  movie_.clockBaseTime = 77;
  EXPECT_EQ(SoundOnOff(&movie_, 1), 1);
  EXPECT_EQ(movie_.clockBaseTime, 77u);
}

}  // namespace
}  // namespace zelk::test
