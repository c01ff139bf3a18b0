// The constant tables: the quantizer steps and the transform factor tables against the exact
// values of their formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sdk/decode/audio/audiotables.h"
#include "sdk/decode/audio/audiotransformtables.h"

namespace zelk {
namespace {

using Exact = long double;
const Exact kPi = 3.141592653589793238462643383279502884L;

TEST(AudioTables, QuantizerStepsAreTheSinglePrecisionPowersOfTen) {
  for (uint32_t i = 0; i < kAudioQuantizerCount; ++i)
    EXPECT_EQ(AudioQuantizerTable[i], float(std::pow(10.0, 0.0664 * i))) << i;
  EXPECT_EQ(AudioExponentTable[23], 1.0f);
  EXPECT_EQ(AudioExponentTable[0] * 8388607.0f, 8388607.0f / 8388608.0f);
}

// The exact twiddle table of the formulas, with the half-angle factors of every level taken from
// exact cosines as well.
std::vector<Exact> ExactTwiddles(uint32_t nw) {
  std::vector<Exact> w(nw, 0);
  for (uint32_t level = 0, start = 0, nwh = nw / 2; nwh >= 2; ++level) {
    const Exact delta = kPi / (4 * Exact(nwh));
    w[start] = 1;
    w[start + 1] = std::cos(kPi / 4);
    if (nwh >= 4) {
      w[start + 2] = 0.5L / std::cos(2 * delta);
      w[start + 3] = 0.5L / std::cos(6 * delta);
    }
    for (uint32_t j = 4; j < nwh; j += 4) {
      w[start + j] = std::cos(j * delta);
      w[start + j + 1] = std::sin(j * delta);
      w[start + j + 2] = std::cos(3 * j * delta);
      w[start + j + 3] = std::sin(3 * j * delta);
    }
    start += nwh;
    nwh /= 2;
  }
  return w;
}

std::vector<Exact> ExactCosines(uint32_t nc) {
  std::vector<Exact> c(nc);
  const uint32_t nch = nc / 2;
  const Exact delta = kPi / (4 * Exact(nch));
  c[0] = std::cos(kPi / 4);
  c[nch] = c[0] / 2;
  for (uint32_t j = 1; j < nch; ++j) {
    c[j] = std::cos(j * delta) / 2;
    c[nc - j] = std::sin(j * delta) / 2;
  }
  return c;
}

void ExpectBlockNearExact(const float* table, uint32_t length) {
  const std::vector<Exact> w = ExactTwiddles(length / 4);
  const std::vector<Exact> c = ExactCosines(length);
  for (uint32_t i = 0; i < w.size(); ++i)
    ASSERT_NEAR(double(table[i]), double(w[i]), 1e-7) << "twiddle " << i << " of " << length;
  for (uint32_t i = 0; i < c.size(); ++i)
    ASSERT_NEAR(double(table[length / 4 + i]), double(c[i]), 1e-7) << "cosine " << i;
}

TEST(AudioTables, SharedTransformTableIsWithin1e7OfItsFormulas) {
  const float* table = AudioSharedTransformTable();
  ExpectBlockNearExact(table, kSharedTableLength);
  // The last level of 512 twiddles ends at w[509]; the two floats after it are never set.
  EXPECT_EQ(table[510], 0.0f);
  EXPECT_EQ(table[511], 0.0f);
  EXPECT_NE(table[509], 0.0f);
}

TEST(AudioTables, BuiltTransformTableIsWithin1e7OfItsFormulas) {
  std::vector<float> table(TransformTableFloats(4096));
  BuildTransformTables(4096, table.data());
  ExpectBlockNearExact(table.data(), 4096);
}

}  // namespace
}  // namespace zelk
