// The sound of each video frame: counts in whole 16-byte units whose running total stays on the
// exact one across a whole clip, for awkward rates too.
#include <gtest/gtest.h>

#include "sdk/encode/audio/audioframesplit.h"

namespace zelk::enc {
namespace {

TEST(AudioFrameSplitTest, RunningTotalStaysOnTheExactOne) {
  const struct {
    uint32_t rate, channels, frameRate, frameRateDiv;
  } cases[] = {
      {22050, 1, 30000, 1001},                   // 735.735 samples a frame, unit 8
      {22050, 2, 30000, 1001},                   // unit 4
      {44100, 2, 25, 1},                         // 1764 exactly
      {48000, 2, 24000, 1001},                   // 2002 exactly
      {100, 1, 60, 1},                           // most frames carry nothing
      {65535, 2, 1, 1},        {8000, 1, 7, 3},  // frames longer than a second
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz " + std::to_string(c.channels) + " ch " +
                 std::to_string(c.frameRate) + "/" + std::to_string(c.frameRateDiv));
    AudioFrameSplit split(c.rate, c.channels, c.frameRate, c.frameRateDiv);
    const uint64_t unit = 8 / c.channels;
    ASSERT_EQ(split.unit(), unit);
    uint64_t total = 0;
    for (uint64_t frame = 1; frame <= 10000; ++frame) {
      const uint32_t peeked = split.Peek();
      const uint32_t samples = split.Next();
      ASSERT_EQ(samples, peeked);
      ASSERT_EQ(samples % unit, 0u);
      ASSERT_LE(samples, split.MaxFrameSamples());
      total += samples;
      // Whole sample frames up to this frame's end, to the nearest unit.
      const uint64_t exact = frame * c.rate * c.frameRateDiv / c.frameRate;
      ASSERT_EQ(total, (exact + unit / 2) / unit * unit) << "frame " << frame;
    }
  }
}

}  // namespace
}  // namespace zelk::enc
