// The run coding: what it writes reads back through the decoder's channel reader, and no split
// into runs costs fewer bits than the one it chooses.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <vector>

#include "decode/audio/audio_fixture.h"
#include "sdk/decode/audio/audioblock.h"
#include "sdk/decode/audio/audiotables.h"
#include "sdk/encode/audio/audioruns.h"

namespace zelk::enc {
namespace {

// The fewest bits for values[2 … n−1] by trying every split (only for a few units).
uint32_t BruteForceBits(const std::vector<int32_t>& values, uint32_t from) {
  const uint32_t n = uint32_t(values.size());
  if (from >= n) return 0;
  uint32_t best = UINT32_MAX;
  for (int code = -1; code < 16; ++code) {
    const uint32_t length = code < 0 ? 8 : AudioRunLengths[code] * 8u;
    const uint32_t end = std::min(from + length, n);
    uint32_t width = 0, nonzero = 0;
    for (uint32_t i = from; i < end; ++i) {
      width = std::max<uint32_t>(width, std::bit_width(uint32_t(std::abs(values[i]))));
      nonzero += values[i] != 0;
    }
    const uint32_t bits = (code < 0 ? 1 : 5) + 4 + (width ? width * (end - from) + nonzero : 0);
    best = std::min(best, bits + BruteForceBits(values, end));
  }
  return best;
}

// A transform of n coefficients whose integer part reads back through the decoder.
std::vector<float> ReadBack(const AudioBitWriter& w, uint32_t n) {
  std::vector<uint8_t> bytes = w.Bytes();
  AudioBitReader reader{0, 0, bytes.data()};
  // One band with step 1 over the whole transform.
  const uint32_t edges[2] = {1, n / 2};
  std::vector<float> out(n);
  EXPECT_EQ(AudioReadChannel(out.data(), n, edges, 1, reader, bytes.data() + bytes.size()), 1);
  return out;
}

std::vector<int32_t> Values(uint32_t n, uint32_t seed, double density, int32_t largest) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> chance(0, 1);
  std::uniform_int_distribution<int32_t> value(-largest, largest);
  std::vector<int32_t> v(n, 0);
  for (uint32_t i = 2; i < n; ++i)
    if (chance(rng) < density) v[i] = value(rng);
  return v;
}

TEST(AudioRunsTest, ReadsBackAndIsTheCheapestSplit) {
  const struct {
    const char* what;
    uint32_t n;
    std::vector<int32_t> values;
  } cases[] = {
      {"all zero", 64, std::vector<int32_t>(64, 0)},
      {"one spike", 64,
       [] {
         std::vector<int32_t> v(64, 0);
         v[40] = -9;
         return v;
       }()},
      {"sparse", 128, Values(128, 1, 0.1, 3)},
      {"dense and wide", 64, Values(64, 2, 1.0, 32767)},
      {"mixed", 128,
       [] {
         std::vector<int32_t> v = Values(128, 3, 0.9, 200);
         std::fill(v.begin() + 50, v.begin() + 110, 0);
         return v;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AudioRunCoder coder;
    AudioBitWriter w;
    w.Put(0, 29);
    w.Put(0, 29);
    w.Put(0, 8);  // the band's step: 1.0
    const uint32_t bits = coder.Put(w, c.values.data(), c.n);
    EXPECT_EQ(w.BitCount(), 29u + 29 + 8 + bits);
    EXPECT_EQ(bits, BruteForceBits(c.values, 2));
    const std::vector<float> out = ReadBack(w, c.n);
    for (uint32_t i = 2; i < c.n; ++i) ASSERT_EQ(out[i], float(c.values[i])) << i;
  }
}

// The largest transform, silent: eight runs of 512 coefficients, the longest code, 9 bits each;
// the last one is cut at the transform's end.
TEST(AudioRunsTest, SilenceTakesTheLongestRuns) {
  AudioRunCoder coder;
  AudioBitWriter w;
  const std::vector<int32_t> zeros(4096, 0);
  EXPECT_EQ(coder.Put(w, zeros.data(), 4096), 8u * 9);
}

}  // namespace
}  // namespace zelk::enc
