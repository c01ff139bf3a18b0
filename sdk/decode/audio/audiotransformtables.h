// The factor tables of the audio transforms: FFT twiddles followed by the cosine/sine factors of
// the real and DCT passes. One block of tableLength L floats' worth serves every transform length
// up to L: L / 4 twiddle floats, then L cosine floats.
#pragma once
#include <cstdint>

namespace zelk {

namespace transformmath {

inline constexpr double kPi = 3.14159265358979323846;

// Taylor series, accurate to double precision for the angles the tables use (0 to 3π/4); plain
// enough to run at compile time for the shared table and at set-up for a decoder's own table.
constexpr double Cos(double x) {
  double term = 1.0, sum = 1.0;
  for (int k = 1; k < 24; ++k) {
    term *= -x * x / double((2 * k - 1) * (2 * k));
    sum += term;
  }
  return sum;
}
constexpr double Sin(double x) {
  double term = x, sum = x;
  for (int k = 1; k < 24; ++k) {
    term *= -x * x / double((2 * k) * (2 * k + 1));
    sum += term;
  }
  return sum;
}

}  // namespace transformmath

// Twiddles of the complex FFT: level 0 at w[0], then one level after the other, each for half the
// transform size of the one before. Each level starts with 1, cos(π/4) and the two half-angle
// factors 0.5 / cos(2δ), 0.5 / cos(6δ), then holds cos x, sin x, cos 3x, sin 3x for x = jδ,
// j = 4, 8, ... Angles are exact (double precision) so every entry is within 1e-7 of its value.
constexpr void BuildTwiddleTable(uint32_t nw, float* w) {
  using namespace transformmath;
  if (nw <= 2) return;
  uint32_t nwh = nw / 2;
  const double delta = kPi / 4.0 / double(nwh);
  const float wn4r = float(Cos(double(nwh) * delta));
  w[0] = 1.0f;
  w[1] = wn4r;
  if (nwh >= 4) {
    w[2] = float(0.5 / Cos(2.0 * delta));
    w[3] = float(0.5 / Cos(6.0 * delta));
  }
  for (uint32_t j = 4; j < nwh; j += 4) {
    const double x = double(j) * delta;
    w[j] = float(Cos(x));
    w[j + 1] = float(Sin(x));
    w[j + 2] = float(Cos(3.0 * x));
    w[j + 3] = float(Sin(3.0 * x));
  }
  uint32_t nw0 = 0;
  while (nwh > 2) {
    const uint32_t nw1 = nw0 + nwh;
    nwh /= 2;
    w[nw1] = 1.0f;
    w[nw1 + 1] = wn4r;
    if (nwh >= 4) {
      w[nw1 + 2] = float(0.5 / double(w[nw0 + 4]));
      w[nw1 + 3] = float(0.5 / double(w[nw0 + 6]));
    }
    for (uint32_t j = 4; j < nwh; j += 4) {
      for (uint32_t i = 0; i < 4; ++i) w[nw1 + j + i] = w[nw0 + 2 * j + i];
    }
    nw0 = nw1;
  }
}

// Factors of the real and DCT passes: c[0] = cos(π/4), c[nc/2] = c[0] / 2, and for
// 0 < j < nc/2 c[j] = cos(jδ) / 2, c[nc - j] = sin(jδ) / 2 with δ = π / (2 nc).
constexpr void BuildCosineTable(uint32_t nc, float* c) {
  using namespace transformmath;
  if (nc <= 1) return;
  const uint32_t nch = nc / 2;
  const double delta = kPi / 4.0 / double(nch);
  c[0] = float(Cos(double(nch) * delta));
  c[nch] = 0.5f * c[0];
  for (uint32_t j = 1; j < nch; ++j) {
    c[j] = float(0.5 * Cos(double(j) * delta));
    c[nc - j] = float(0.5 * Sin(double(j) * delta));
  }
}

// Table length and floats of the shared table that all transforms up to 2048 floats use.
inline constexpr uint32_t kSharedTableLength = 2048;
inline constexpr uint32_t kSharedTableFloats = kSharedTableLength / 4 + kSharedTableLength;

// Floats of the table block for a table length L.
constexpr uint32_t TransformTableFloats(uint32_t tableLength) {
  return tableLength / 4 + tableLength;
}

// Builds the table block for table length L at `table` (TransformTableFloats(L) floats).
constexpr void BuildTransformTables(uint32_t tableLength, float* table) {
  BuildTwiddleTable(tableLength / 4, table);
  BuildCosineTable(tableLength, table + tableLength / 4);
}

// The constant block for L = 2048, shared by every decoder.
const float* AudioSharedTransformTable();

}  // namespace zelk
