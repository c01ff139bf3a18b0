// Dequantisation factors of intra and inter blocks, selected by the 4-bit quantiser index read
// after a block's coefficients. Built at compile time from the base matrices and scales; a few
// stored factors are one larger than the rounding rule gives and are bumped by the lists below.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <numbers>

namespace zelk {

using QuantTable = std::array<int32_t, 64>;  // factors at row * 8 + column
using QuantTables = std::array<QuantTable, 16>;

namespace quant_detail {

inline constexpr uint8_t kIntraBase[64] = {
    16, 16, 16, 19, 16, 19, 22, 22, 22, 22, 26, 24, 26, 22, 22, 27, 27, 27, 26, 26, 26, 29,
    29, 29, 27, 27, 27, 26, 34, 34, 34, 29, 29, 29, 27, 27, 37, 34, 34, 32, 32, 29, 29, 38,
    37, 35, 35, 34, 35, 40, 40, 40, 38, 38, 48, 48, 46, 46, 58, 56, 56, 69, 69, 83};

inline constexpr uint8_t kInterBase[64] = {
    16, 17, 17, 18, 18, 18, 19, 19, 19, 19, 20, 20, 20, 20, 20, 21, 21, 21, 21, 21, 21, 22,
    22, 22, 22, 22, 22, 22, 23, 23, 23, 23, 23, 23, 23, 23, 24, 24, 24, 25, 24, 24, 24, 25,
    26, 26, 26, 26, 25, 27, 27, 27, 27, 27, 28, 28, 28, 28, 30, 30, 30, 31, 31, 33};

// Scale of quantiser index q as numerator / denominator.
inline constexpr double kScale[16] = {1.0,  4.0 / 3.0, 5.0 / 3.0, 2.0, 8.0 / 3.0, 7.0 / 2.0,
                                      4.0,  5.0,       6.0,       8.0, 12.0,      17.0,
                                      22.0, 28.0,      34.0,      44.0};

struct Bump {
  uint8_t q;
  uint8_t position;
};

inline constexpr Bump kIntraBumps[] = {
    {5, 33},  {6, 48},  {6, 53},  {7, 10},  {7, 21},  {7, 42},  {9, 8},   {9, 24},
    {9, 35},  {10, 25}, {10, 48}, {11, 2},  {11, 6},  {11, 20}, {11, 24}, {11, 28},
    {11, 33}, {11, 35}, {12, 37}, {12, 40}, {12, 51}, {12, 59}, {13, 2},  {13, 11},
    {13, 12}, {13, 20}, {13, 29}, {13, 31}, {13, 48}, {13, 60}, {14, 1},  {14, 10},
    {14, 11}, {14, 17}, {14, 18}, {14, 19}, {14, 21}, {14, 25}, {14, 26}, {14, 29},
    {14, 42}, {15, 21}, {15, 42}, {15, 44}, {15, 46}, {15, 48}};

inline constexpr Bump kInterBumps[] = {
    {0, 18},  {1, 27},  {3, 33},  {4, 34},  {7, 18},  {8, 33},  {9, 34},  {9, 61},
    {10, 3},  {10, 37}, {10, 40}, {11, 13}, {11, 16}, {11, 18}, {11, 20}, {11, 25},
    {11, 43}, {12, 14}, {12, 19}, {12, 26}, {12, 30}, {12, 33}, {13, 43}, {13, 48},
    {13, 49}, {14, 10}, {14, 19}, {14, 22}, {14, 26}, {14, 33}, {14, 54}, {15, 12},
    {15, 17}, {15, 22}, {15, 25}, {15, 27}, {15, 41}, {15, 55}};

// cos(x) for 0 <= x <= pi / 2 by its Taylor series, to the last bit of a double.
constexpr double Cos(double x) {
  double term = 1.0;
  double sum = 1.0;
  for (int k = 1; k < 24; ++k) {
    term *= -x * x / ((2 * k - 1) * (2 * k));
    sum += term;
  }
  return sum;
}

// a(0) = 1, a(i) = sqrt(2) * cos(i * pi / 16).
constexpr double BasisScale(int i) {
  return i == 0 ? 1.0 : std::numbers::sqrt2 * Cos(i * std::numbers::pi / 16);
}

template <std::size_t BumpCount>
constexpr QuantTables Build(const uint8_t (&base)[64], const Bump (&bumps)[BumpCount]) {
  QuantTables tables{};
  for (int q = 0; q < 16; ++q) {
    for (int pos = 0; pos < 64; ++pos) {
      const double exact = base[pos] * BasisScale(pos / 8) * BasisScale(pos % 8) * kScale[q] * 4096;
      tables[q][pos] = static_cast<int32_t>(exact + 0.5);  // positive: truncation is floor
    }
  }
  for (const Bump& b : bumps) ++tables[b.q][b.position];
  return tables;
}

}  // namespace quant_detail

inline constexpr QuantTables IntraQuant =
    quant_detail::Build(quant_detail::kIntraBase, quant_detail::kIntraBumps);
inline constexpr QuantTables InterQuant =
    quant_detail::Build(quant_detail::kInterBase, quant_detail::kInterBumps);

}  // namespace zelk
