// The band quantizers: loud bands are kept to their steps, quiet bands under a loud one are
// masked away, and no magnitude outgrows what a run width can hold.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sdk/decode/audio/audiotables.h"
#include "sdk/encode/audio/audioquantizer.h"

namespace zelk::enc {
namespace {

TEST(AudioQuantizerTest, StepsFollowTheBandsAndTheLoudestMasksTheQuiet) {
  const uint32_t n = 64;
  const uint32_t edges[] = {1, 8, 16, 24, 32};  // four bands: 2–15, 16–31, 32–47, 48–63
  std::vector<float> c(n, 0.0f);
  for (uint32_t i = 2; i < 16; ++i) c[i] = 3000.0f * std::sin(float(i));   // loud
  for (uint32_t i = 16; i < 32; ++i) c[i] = 1000.0f * std::cos(float(i));  // 10 dB below
  for (uint32_t i = 32; i < 48; ++i) c[i] = 30.0f * std::cos(float(i));    // 40 dB below
  for (uint32_t i = 48; i < 64; ++i) c[i] = 0.3f * std::sin(float(i));     // 80 dB below

  const AudioMasking masking = AudioMaskingFor(70);
  uint8_t indices[4];
  std::vector<int32_t> values(n, 0);
  AudioQuantizeTransform(c.data(), n, edges, 4, masking, indices, values.data());

  auto noiseDb = [&](uint32_t from, uint32_t to, uint32_t band) {
    double signal = 0, noise = 0;
    for (uint32_t i = from; i < to; ++i) {
      const double back = double(values[i]) * AudioQuantizerTable[indices[band]];
      signal += double(c[i]) * c[i];
      noise += (c[i] - back) * (c[i] - back);
    }
    return 10 * std::log10(signal / noise);
  };
  // Quality 70 keeps about 38 dB in each band, but lets the noise rise to 58 dB below the
  // loudest band: 18 dB are left 40 dB below it, nothing 80 dB below.
  EXPECT_GT(noiseDb(2, 16, 0), 34.0);
  EXPECT_GT(noiseDb(16, 32, 1), 34.0);
  EXPECT_NEAR(noiseDb(32, 48, 2), 18.0, 4.0);
  for (uint32_t i = 48; i < 64; ++i) EXPECT_EQ(values[i], 0) << i;

  // A coefficient beyond any step's reach gets the largest step and the largest magnitude.
  std::fill(c.begin(), c.end(), 0.0f);
  c[50] = -1.0e11f;
  AudioQuantizeTransform(c.data(), n, edges, 4, masking, indices, values.data());
  EXPECT_EQ(indices[3], kAudioQuantizerCount - 1);
  EXPECT_EQ(values[50], -32767);
}

}  // namespace
}  // namespace zelk::enc
