// The conversion and crossfade kernels at each processor level: the plain forms on fixed cases,
// the vector forms against the plain ones on random input, and the one place where the vector
// crossfade may differ.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "sdk/decode/audio/audiokernels.h"
#include "tests/platform/cpu_mask.h"

namespace zelk {
namespace {

// Rounding to nearest with ties to even, and saturation, at scale 1.
const float kRoundingInputs[16] = {0.5f,     1.5f,      2.5f,     -0.5f,   -1.5f, -2.5f,
                                   0.49999f, 32766.5f,  32767.4f, 40000.f, 1e30f, -32768.6f,
                                   -1e9f,    -32767.5f, 7.0f,     -7.0f};
const int16_t kRoundedOutputs[16] = {0,     2,     2,     0,      -2,     -2,     0, 32766,
                                     32767, 32767, 32767, -32768, -32768, -32768, 7, -7};

std::vector<int16_t> MonoOf(AudioToPcmMonoFn fn, const std::vector<float>& in, float scale) {
  std::vector<int16_t> out(in.size());
  fn(in.data(), uint32_t(in.size()), scale, out.data());
  return out;
}

std::vector<int16_t> StereoOf(AudioToPcmStereoFn fn, const std::vector<float>& left,
                              const std::vector<float>& right, float scale) {
  std::vector<int16_t> out(2 * left.size());
  fn(left.data(), right.data(), uint32_t(left.size()), scale, out.data());
  return out;
}

// The kernels the decoder runs at each processor level, the plain ones first.
std::vector<AudioKernels> AllKernels() {
  std::vector<AudioKernels> all;
  testing::ForEachCpuLevel([&](uint32_t) { all.push_back(AudioActiveKernels()); });
  return all;
}

TEST(AudioKernels, ConversionRoundsToEvenAndSaturates) {
  const std::vector<float> in(kRoundingInputs, kRoundingInputs + 16);
  const std::vector<int16_t> want(kRoundedOutputs, kRoundedOutputs + 16);
  for (const AudioKernels& k : AllKernels()) {
    EXPECT_EQ(MonoOf(k.toPcmMono, in, 1.0f), want);
    // Stereo: left from the first half, right from the second, interleaved.
    const std::vector<float> left(in.begin(), in.begin() + 8), right(in.begin() + 8, in.end());
    const std::vector<int16_t> pairs = StereoOf(k.toPcmStereo, left, right, 1.0f);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(pairs[2 * i], want[i]);
      EXPECT_EQ(pairs[2 * i + 1], want[8 + i]);
    }
  }
}

// Converting in place (the PCM over the floats it comes from) gives the same samples.
TEST(AudioKernels, ConversionFormsAgreeOnRandomInputAlsoInPlace) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> dist(-1.3e6f, 1.3e6f);
  const uint32_t n = 2048;
  const float scale = 0.0441941738f;
  std::vector<float> samples(2 * n);
  for (float& x : samples) x = dist(rng);
  const std::vector<float> left(samples.begin(), samples.begin() + n);
  const std::vector<float> right(samples.begin() + n, samples.end());
  const std::vector<int16_t> mono = MonoOf(AudioFloatToPcmMonoScalar, samples, scale);
  const std::vector<int16_t> stereo = StereoOf(AudioFloatToPcmStereoScalar, left, right, scale);
  for (const AudioKernels& k : AllKernels()) {
    EXPECT_EQ(MonoOf(k.toPcmMono, samples, scale), mono);
    EXPECT_EQ(StereoOf(k.toPcmStereo, left, right, scale), stereo);

    std::vector<float> work = samples;
    auto* pcm = reinterpret_cast<int16_t*>(work.data());
    k.toPcmMono(work.data(), 2 * n, scale, pcm);
    EXPECT_EQ(0, std::memcmp(pcm, mono.data(), mono.size() * 2));
    work = samples;
    k.toPcmStereo(work.data(), work.data() + n, n, scale, pcm);
    EXPECT_EQ(0, std::memcmp(pcm, stereo.data(), stereo.size() * 2));
  }
}

TEST(AudioKernels, CrossfadeRampsFromTheTailWithFlooredSteps) {
  for (const AudioKernels& k : AllKernels()) {
    std::vector<int16_t> tail(32, 1000), block(40, -1000);
    k.crossfade(block.data(), tail.data(), 64, 5);
    EXPECT_EQ(block[0], 1000);  // weight 0: the old sample
    EXPECT_EQ(block[1], 937);   // 1000 + floor(−2000 / 32)
    EXPECT_EQ(block[16], 0);
    EXPECT_EQ(block[31], -938);   // 1000 + floor(−62000 / 32)
    EXPECT_EQ(block[32], -1000);  // past the overlap: untouched
  }
}

std::vector<int16_t> Crossfaded(AudioCrossfadeFn fn, std::vector<int16_t> block,
                                const std::vector<int16_t>& tail, uint32_t shift) {
  fn(block.data(), tail.data(), uint32_t(tail.size() * 2), shift);
  return block;
}

#if defined(__SSE2__)
TEST(AudioKernels, VectorCrossfadeMatchesExceptWhereTheDifferenceWraps) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  for (uint32_t shift = 5; shift <= 8; ++shift) {
    const uint32_t m = 1u << shift;
    std::vector<int16_t> tail(m), block(m + 8);
    for (uint32_t i = 0; i < m; ++i) {
      // Pairs whose difference fits in 16 bits.
      tail[i] = int16_t(sample(rng) / 2);
      block[i] = int16_t(sample(rng) / 2);
    }
    EXPECT_EQ(Crossfaded(AudioCrossfadeSse2, block, tail, shift),
              Crossfaded(AudioCrossfadeScalar, block, tail, shift));
  }

  // new − old = 60000 does not fit: the vector form ramps by the wrapped difference −5536 (and
  // saturates), the plain form by the true one.
  const std::vector<int16_t> tail(32, -30000), block(32, 30000);
  const std::vector<int16_t> plain = Crossfaded(AudioCrossfadeScalar, block, tail, 5);
  const std::vector<int16_t> vector = Crossfaded(AudioCrossfadeSse2, block, tail, 5);
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(plain[i], -30000 + ((i * 60000) >> 5));
    EXPECT_EQ(vector[i], std::max(-32768, -30000 + ((i * -5536) >> 5)));
  }
}
#endif

}  // namespace
}  // namespace zelk
