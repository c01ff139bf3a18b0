// The forward transforms against their definitions and as inverses of the decoder's transforms.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "sdk/decode/audio/audiotransform.h"
#include "sdk/decode/audio/audiotransformtables.h"
#include "sdk/encode/audio/audioforward.h"

namespace zelk::enc {
namespace {

// Checks the encoder's in-place forward transforms in two ways: against slow double-precision sums
// written out here, and by feeding their output to the decoder's inverse and comparing with the
// input. kVariants ties the forward, inverse and direct functions of each kind together, so both
// tests run the same loop over it. TableFor supplies the table a given length needs, and
// RandomSamples gives the same input for the same seed.
struct TableBlock {
  std::vector<float> floats;
  const float* table;
  uint32_t length;
};

TableBlock TableFor(uint32_t n) {
  // The length returned is the table's, not the transform's: n = 8 still comes with
  // kSharedTableLength, and the transforms are told both.
  if (n <= kSharedTableLength) return {{}, AudioSharedTransformTable(), kSharedTableLength};
  TableBlock t{std::vector<float>(TransformTableFloats(n)), nullptr, n};
  BuildTransformTables(n, t.floats.data());
  // Returning t keeps this pointer good because a moved vector hands over its buffer; a copied
  // TableBlock would still point into the original's floats.
  t.table = t.floats.data();
  return t;
}

std::vector<float> RandomSamples(uint32_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-30000.0f, 30000.0f);
  std::vector<float> x(n);
  for (float& v : x) v = dist(rng);
  return x;
}

// The coefficients by their definitions, in double precision.
std::vector<double> DirectRdft(const std::vector<float>& x) {
  const size_t n = x.size();
  std::vector<double> c(n);
  const double pi = std::acos(-1.0);
  for (size_t j = 0; j <= n / 2; ++j) {
    double re = 0, im = 0;
    for (size_t k = 0; k < n; ++k) {
      // Reducing j * k modulo n keeps the angle within one turn, so large products cost no
      // precision: n = 8, j = 3, k = 5 gives 15 % 8 = 7.
      re += x[k] * std::cos(2 * pi * double(j * k % n) / double(n));
      im += x[k] * std::sin(2 * pi * double(j * k % n) / double(n));
    }
    // The scale is 2/n for the first and middle coefficients too: eight samples of 1 give c[0] =
    // 2, where DirectDct gives 1.
    re *= 2.0 / double(n);
    im *= 2.0 / double(n);
    // The sine sums at j = 0 and j = n/2 vanish for real input, so slot 1 is free for the middle
    // cosine sum and n samples fit n slots.
    if (j == 0)
      c[0] = re;
    else if (j == n / 2)
      c[1] = re;
    else
      c[2 * j] = re, c[2 * j + 1] = im;
  }
  return c;
}

std::vector<double> DirectDct(const std::vector<float>& x) {
  const size_t n = x.size();
  std::vector<double> c(n);
  const double pi = std::acos(-1.0);
  for (size_t j = 0; j < n; ++j) {
    double sum = 0;
    for (size_t k = 0; k < n; ++k) sum += x[k] * std::cos(pi * double(j) * (double(k) + 0.5) / n);
    c[j] = sum * (j == 0 ? 1.0 : 2.0) / double(n);
  }
  return c;
}

using Forward = void (*)(float*, uint32_t, const float*, uint32_t);
using Inverse = void (*)(float*, uint32_t, const float*, uint32_t);

struct Variant {
  const char* name;
  Forward forward;
  Inverse inverse;
  std::vector<double> (*direct)(const std::vector<float>&);
};

const Variant kVariants[] = {
    {"rdft", AudioForwardRdft, AudioInverseRdft, DirectRdft},
    {"dct", AudioForwardDct, AudioInverseDct, DirectDct},
};

TEST(AudioForwardTest, MatchesDefinition) {
  for (const Variant& v : kVariants) {
    for (uint32_t n : {8u, 16u, 32u, 64u, 128u, 256u, 512u, 1024u}) {
      SCOPED_TRACE(std::string(v.name) + " n=" + std::to_string(n));
      const std::vector<float> x = RandomSamples(n, n);
      const std::vector<double> want = v.direct(x);
      std::vector<float> a = x;
      const TableBlock t = TableFor(n);
      v.forward(a.data(), n, t.table, t.length);
      // Single precision over sums of n terms of ±30000.
      for (uint32_t j = 0; j < n; ++j) ASSERT_NEAR(a[j], want[j], 0.05) << "coefficient " << j;
    }
  }
}

TEST(AudioForwardTest, DecoderInverseGivesTheSamplesBack) {
  for (const Variant& v : kVariants) {
    // The longest lengths are tried only here, where no quadratic reference sum is needed.
    for (uint32_t n : {8u, 64u, 512u, 1024u, 2048u, 4096u}) {
      SCOPED_TRACE(std::string(v.name) + " n=" + std::to_string(n));
      const std::vector<float> x = RandomSamples(n, 7 * n);
      std::vector<float> a = x;
      const TableBlock t = TableFor(n);
      v.forward(a.data(), n, t.table, t.length);
      v.inverse(a.data(), n, t.table, t.length);
      double worst = 0;
      for (uint32_t k = 0; k < n; ++k) worst = std::max(worst, std::fabs(double(a[k]) - x[k]));
      // Near 30000 neighbouring floats lie about 0.002 apart, so this allows some fifty rounding
      // steps over both transforms.
      EXPECT_LT(worst, 0.1);
    }
  }
}

}  // namespace
}  // namespace zelk::enc
