// The transforms against a direct evaluation of their definitions in double precision, for every
// length the decoder can use and with both the shared table and a table built for the length.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "sdk/decode/audio/audiofft.h"
#include "sdk/decode/audio/audiotransform.h"
#include "sdk/decode/audio/audiotransformtables.h"

namespace zelk {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct TableBlock {
  uint32_t length;
  std::vector<float> own;  // empty: the shared table
  const float* data() const { return own.empty() ? AudioSharedTransformTable() : own.data(); }
};

TableBlock SharedTable() {
  return {kSharedTableLength, {}};
}
TableBlock OwnTable(uint32_t length) {
  TableBlock t{length, std::vector<float>(TransformTableFloats(length))};
  BuildTransformTables(length, t.own.data());
  return t;
}

// A copy of the shared table whose two unset twiddle floats are NaN: a transform that read them
// would be ruined.
TableBlock PoisonedSharedTable() {
  const float* shared = AudioSharedTransformTable();
  TableBlock t{kSharedTableLength, std::vector<float>(shared, shared + kSharedTableFloats)};
  t.own[510] = t.own[511] = std::nanf("");
  return t;
}

// Every table a transform of length n may run with.
std::vector<TableBlock> TablesFor(uint32_t n) {
  std::vector<TableBlock> tables;
  if (n <= kSharedTableLength) {
    tables.push_back(SharedTable());
    tables.push_back(PoisonedSharedTable());
  }
  tables.push_back(OwnTable(n));
  return tables;
}

std::vector<float> RandomFloats(uint32_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<float> v(n);
  for (float& x : v) x = dist(rng);
  return v;
}

// Largest error relative to the root mean square of the exact result.
double RelativeError(const std::vector<float>& got, const std::vector<double>& want) {
  double sq = 0, worst = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    sq += want[i] * want[i];
    worst = std::max(worst, std::fabs(double(got[i]) - want[i]));
  }
  return worst / std::sqrt(sq / double(want.size()));
}

std::vector<double> DirectRdft(const std::vector<float>& c) {
  const size_t n = c.size();
  std::vector<double> cs(n), sn(n), x(n);
  for (size_t m = 0; m < n; ++m) {
    cs[m] = std::cos(2 * kPi * double(m) / double(n));
    sn[m] = std::sin(2 * kPi * double(m) / double(n));
  }
  for (size_t k = 0; k < n; ++k) {
    double sum = 0.5 * (c[0] + c[1] * ((k & 1) ? -1.0 : 1.0));
    for (size_t j = 1; j < n / 2; ++j) {
      const size_t m = (j * k) % n;
      sum += c[2 * j] * cs[m] + c[2 * j + 1] * sn[m];
    }
    x[k] = sum;
  }
  return x;
}

std::vector<double> DirectDct(const std::vector<float>& c) {
  const size_t n = c.size();
  std::vector<double> cs(4 * n), x(n);
  for (size_t m = 0; m < 4 * n; ++m) cs[m] = std::cos(kPi * double(m) / double(2 * n));
  for (size_t k = 0; k < n; ++k) {
    double sum = 0;
    for (size_t j = 0; j < n; ++j) sum += c[j] * cs[(j * (2 * k + 1)) % (4 * n)];
    x[k] = sum;
  }
  return x;
}

// a holds n/2 complex points; sign +1 or −1 of the exponent.
std::vector<double> DirectDft(const std::vector<float>& a, int sign) {
  const size_t points = a.size() / 2;
  std::vector<double> x(a.size());
  for (size_t k = 0; k < points; ++k) {
    double re = 0, im = 0;
    for (size_t j = 0; j < points; ++j) {
      const double angle = sign * 2 * kPi * double((j * k) % points) / double(points);
      re += a[2 * j] * std::cos(angle) - a[2 * j + 1] * std::sin(angle);
      im += a[2 * j] * std::sin(angle) + a[2 * j + 1] * std::cos(angle);
    }
    x[2 * k] = re;
    x[2 * k + 1] = im;
  }
  return x;
}

constexpr double kTolerance = 2e-6;  // single-precision results are near 5e-7

TEST(AudioTransform, ComplexFftMatchesTheDftForEverySize) {
  for (uint32_t n = 4; n <= 4096; n *= 2) {
    for (const TableBlock& table : TablesFor(n)) {
      for (int sign : {1, -1}) {
        std::vector<float> a = RandomFloats(n, n + sign);
        const std::vector<double> want = DirectDft(a, sign);
        (sign > 0 ? ComplexFftPlus : ComplexFftMinus)(n, a.data(), table.length / 4, table.data());
        EXPECT_LT(RelativeError(a, want), kTolerance)
            << "n " << n << " table " << table.length << " sign " << sign;
      }
    }
  }
}

TEST(AudioTransform, InverseRdftMatchesItsDefinitionForEverySize) {
  for (uint32_t n = 4; n <= 4096; n *= 2) {
    for (const TableBlock& table : TablesFor(n)) {
      std::vector<float> a = RandomFloats(n, n);
      const std::vector<double> want = DirectRdft(a);
      AudioInverseRdft(a.data(), n, table.data(), table.length);
      EXPECT_LT(RelativeError(a, want), kTolerance) << "n " << n << " table " << table.length;
      printf("%u %u %g\n", n, table.length, RelativeError(a, want));
    }
  }
}

TEST(AudioTransform, InverseDctMatchesItsDefinitionForEverySize) {
  for (uint32_t n = 4; n <= 4096; n *= 2) {
    for (const TableBlock& table : TablesFor(n)) {
      std::vector<float> a = RandomFloats(n, 7 * n);
      const std::vector<double> want = DirectDct(a);
      AudioInverseDct(a.data(), n, table.data(), table.length);
      EXPECT_LT(RelativeError(a, want), kTolerance) << "n " << n << " table " << table.length;
      printf("%u %u %g\n", n, table.length, RelativeError(a, want));
    }
  }
}

}  // namespace
}  // namespace zelk
