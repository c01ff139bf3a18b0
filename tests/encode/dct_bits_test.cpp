#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "sdk/decode/video/dct.h"
#include "sdk/decode/video/residue.h"
#include "sdk/encode/video/dctenc_bits.h"
#include "sdk/encode/video/dctenc_quads.h"
#include "tests/decode/video/dct_streams.h"
#include "tests/platform/cpu_mask.h"

namespace {

using namespace zelk::enc;
using zelk::test::BitsConsumed;
using zelk::test::ReaderOver;

std::vector<std::vector<int16_t>> CoefficientBlocks() {
  std::vector<std::vector<int16_t>> blocks;
  blocks.push_back(std::vector<int16_t>(64, 0));
  std::vector<int16_t> extremes(64, 0);
  extremes[0] = 700;  // the DC travels elsewhere and must not count
  extremes[1] = 32767;
  extremes[63] = -32767;
  extremes[20] = -1;
  blocks.push_back(extremes);
  std::mt19937 rng(11);
  for (int i = 0; i < 400; ++i) {
    std::vector<int16_t> b(64, 0);
    const int spread = 1 << (i % 12);
    for (int pos = 0; pos < 64; ++pos) {
      if (rng() % (1 + i % 9) == 0)
        b[pos] = static_cast<int16_t>(int(rng() % (2 * spread + 1)) - spread);
    }
    blocks.push_back(b);
  }
  return blocks;
}

// The coder's bits are counted exactly in closed form, and the reader gives the block back from
// exactly those bits.
TEST(CoefficientBits, CountedExactlyAndTheyReadBack) {
  for (const auto& block : CoefficientBlocks()) {
    VideoBitWriter ours;
    PutDctCoeffs(ours, block.data());
    ASSERT_EQ(DctCoeffBits(block.data()), ours.BitCount());

    const auto bytes = ours.Bytes();
    zelk::VideoBitReader r = ReaderOver(bytes);
    int16_t got[64];
    got[0] = block[0];
    zelk::ZelkReadDctCoeffs(&r, got);
    ASSERT_EQ(std::vector<int16_t>(got, got + 64), block);
    ASSERT_EQ(BitsConsumed(r), ours.BitCount());
  }
}

TEST(CoefficientBits, EachLevelGivesTheScalarGroupSummary) {
  zelk::testing::ForEachCpuLevel([](uint32_t features) {
    for (const auto& block : CoefficientBlocks()) {
      QuadLevels scalar, out;
      quads_detail::SummariseQuadsScalar(block.data(), scalar);
      SummariseQuads(block.data(), out);
      for (int q = 0; q < 16; ++q) {
        ASSERT_EQ(scalar.bits[q], out.bits[q]) << q << " features " << features;
        ASSERT_EQ(scalar.nonzero[q], out.nonzero[q]) << q << " features " << features;
      }
    }
  });
}

std::vector<std::vector<int8_t>> ResidueBlocks() {
  std::vector<std::vector<int8_t>> blocks;
  blocks.push_back(std::vector<int8_t>(64, 0));
  std::vector<int8_t> extremes(64, 0);
  extremes[0] = -128;
  extremes[9] = 127;
  extremes[63] = -1;
  blocks.push_back(extremes);
  std::mt19937 rng(13);
  for (int i = 0; i < 200; ++i) {
    std::vector<int8_t> b(64, 0);
    const int spread = 1 << (i % 8);
    for (int pos = 0; pos < 64; ++pos) {
      if (rng() % (1 + i % 5) == 0)
        b[pos] = static_cast<int8_t>(int(rng() % (2 * spread)) - spread);
    }
    blocks.push_back(b);
  }
  return blocks;
}

// Every cut of the plan is what the reader makes with the matching limit: the same residue after
// the same number of updates, read from exactly the bits the plan counts.
TEST(ResiduePlan, EveryCutIsWhatTheReaderMakesOfThatLimit) {
  std::mt19937 rng(17);
  for (const auto& residue : ResidueBlocks()) {
    ResiduePlan plan;
    PlanResidue(residue.data(), plan);
    ASSERT_EQ(plan.recorded, std::min(plan.needed, ResiduePlan::kMaxUpdates));
    for (uint32_t limit :
         {0u, 127u, static_cast<uint32_t>(rng() % 128), plan.needed - 1, plan.needed}) {
      if (limit > 127) continue;
      VideoBitWriter ours;
      PutResidue(ours, residue.data(), limit);

      const bool cut = limit < plan.needed;
      int8_t expected[64] = {};
      for (uint32_t u = 0; u < (cut ? limit + 1 : plan.needed); ++u) {
        expected[plan.updates[u].position] = plan.updates[u].value;
      }
      // Read whole, a block ends with the zero bits after its last update, which a plan leaves
      // out but for an empty block.
      const uint32_t bits = cut ? plan.updates[limit].bitsAfter
                                : (plan.needed == 0 ? plan.emptyBits : uint32_t(ours.BitCount()));
      ASSERT_EQ(ours.BitCount(), bits) << "limit " << limit;

      const auto bytes = ours.Bytes();
      zelk::VideoBitReader r = ReaderOver(bytes);
      int8_t got[64];
      zelk::ZelkReadResidue(&r, got, limit);
      ASSERT_EQ(BitsConsumed(r), bits) << "limit " << limit;
      ASSERT_EQ(std::vector<int8_t>(got, got + 64), std::vector<int8_t>(expected, expected + 64))
          << "limit " << limit;
    }
  }
}

}  // namespace
