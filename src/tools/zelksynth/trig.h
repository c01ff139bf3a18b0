// Integer sine for motion paths and sound: a table computed at compile time, so the generated
// pictures and sound are the same bytes on every machine and compiler.
#pragma once
#include <array>
#include <cstdint>

namespace zelksynth {

constexpr int kSineBits = 10;  // table entries per full turn: 1024
constexpr int kSineOne = 1 << 15;

namespace detail {

// Taylor series on [-pi, pi]; exact enough for 15-bit results.
constexpr double SineSeries(double x) {
  double term = x, sum = x;
  for (int n = 1; n < 20; ++n) {
    term *= -x * x / double((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

constexpr std::array<int16_t, (1 << kSineBits) + 1> MakeSineTable() {
  constexpr double kPi = 3.14159265358979323846;
  std::array<int16_t, (1 << kSineBits) + 1> table{};
  for (int i = 0; i <= 1 << kSineBits; ++i) {
    const double x = 2 * kPi * i / (1 << kSineBits);
    const double s = SineSeries(x > kPi ? x - 2 * kPi : x) * (kSineOne - 1);
    table[i] = int16_t(s < 0 ? s - 0.5 : s + 0.5);
  }
  return table;
}

inline constexpr auto kSineTable = MakeSineTable();

}  // namespace detail

// sin(2 pi phase / 2^32) scaled to +-32767, interpolated between table entries.
constexpr int32_t Sine(uint32_t phase) {
  const uint32_t index = phase >> (32 - kSineBits);
  const int32_t frac = int32_t((phase >> (32 - kSineBits - 15)) & 0x7FFF);
  const int32_t a = detail::kSineTable[index], b = detail::kSineTable[index + 1];
  return a + ((b - a) * frac >> 15);
}

constexpr int32_t Cosine(uint32_t phase) {
  return Sine(phase + (1u << 30));
}

// A phase that turns once every `period` steps, at step `step`.
constexpr uint32_t Turn(uint64_t step, uint64_t period) {
  return uint32_t((step % period) * (uint64_t(1) << 32) / period);
}

}  // namespace zelksynth
