/*
 * Checks the two quantiser tables in two ways. One test recomputes every factor in floating point
 * from the library's own base table and accepts exactly one more at the listed positions. The
 * other compares a few factors with literals, which also catches a wrong base value, since the
 * recomputation would share it.
 */
#include "sdk/decode/video/quant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

using zelk::QuantTables;

// The rounding rule in double precision with the C library's cos and sqrt, halves upward.
int64_t RuleFactor(const uint8_t (&base)[64], int q, int pos) {
  auto a = [](int i) {
    return i == 0 ? 1.0 : std::sqrt(2.0) * std::cos(i * std::numbers::pi / 16);
  };
  static constexpr double kScale[16] = {1, 4.0 / 3, 5.0 / 3, 2,  8.0 / 3, 3.5, 4,  5,
                                        6, 8,       12,      17, 22,      28,  34, 44};
  // With base 16 at position 0 and scale 44 for q 15, 16 * 1 * 1 * 44 * 4096 gives 2883584, the
  // factor expected below.
  return static_cast<int64_t>(
      std::floor(base[pos] * a(pos / 8) * a(pos % 8) * kScale[q] * 4096 + 0.5));
}

// Every factor is the rule's, or one more exactly at the listed positions (each listed once).
template <size_t N>
void ExpectRulePlusBumps(const QuantTables& tables, const uint8_t (&base)[64],
                         const zelk::quant_detail::Bump (&bumps)[N]) {
  int bumped[16][64] = {};
  for (const auto& b : bumps) ++bumped[b.q][b.position];
  for (int q = 0; q < 16; ++q) {
    for (int pos = 0; pos < 64; ++pos) {
      // The ASSERT leaves only this helper, so a position listed twice in one table does not keep
      // the other table from being checked.
      ASSERT_LE(bumped[q][pos], 1) << "q " << q << " position " << pos;
      EXPECT_EQ(tables[q][pos], RuleFactor(base, q, pos) + bumped[q][pos])
          << "q " << q << " position " << pos;
    }
  }
}

TEST(QuantTables, FollowTheRoundingRuleExceptAtTheBumpedPositions) {
  ExpectRulePlusBumps(zelk::IntraQuant, zelk::quant_detail::kIntraBase,
                      zelk::quant_detail::kIntraBumps);
  ExpectRulePlusBumps(zelk::InterQuant, zelk::quant_detail::kInterBase,
                      zelk::quant_detail::kInterBumps);
}

TEST(QuantTables, GiveTheKnownFactors) {
  struct Case {
    const QuantTables& tables;
    int q;
    // Aggregate initialisation keeps the array behind each list alive as long as cases itself.
    std::initializer_list<int32_t> firstFactors;
  };
  const Case cases[] = {
      {zelk::IntraQuant, 0, {65536, 90901, 85627, 91511, 65536, 61146, 48768, 24862}},
      {zelk::InterQuant, 0, {65536, 96582, 90979, 86695, 73728, 57928, 42118, 21472}},
      {zelk::IntraQuant, 15, {2883584, 3999646, 3767584, 4026499}},
  };
  for (const Case& c : cases) {
    int pos = 0;
    for (int32_t expected : c.firstFactors) {
      EXPECT_EQ(c.tables[c.q][pos], expected) << "q " << c.q << " position " << pos;
      ++pos;
    }
  }
  static_assert(zelk::IntraQuant[0][1] == 90901, "the tables are compile-time constants");
}

}  // namespace
