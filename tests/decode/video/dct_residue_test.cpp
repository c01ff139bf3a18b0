#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "sdk/decode/video/dct.h"
#include "sdk/decode/video/residue.h"
#include "sdk/encode/video/coeffwriter.h"
#include "tests/decode/video/dct_streams.h"

namespace {

using namespace zelk::test;
using zelk::CoeffScan;

std::vector<std::vector<int8_t>> SampleResidues() {
  std::vector<std::vector<int8_t>> blocks;
  blocks.push_back(std::vector<int8_t>(64, 0));
  std::vector<int8_t> extremes(64, 0);
  extremes[0] = -128;  // only the top bit: 0x80 whichever the sign
  extremes[9] = 127;
  extremes[63] = -1;
  blocks.push_back(extremes);
  std::mt19937 rng(9);
  for (int i = 0; i < 400; ++i) {
    std::vector<int8_t> b(64, 0);
    const int spread = 1 << (i % 8);
    for (int pos = 0; pos < 64; ++pos) {
      if (rng() % (2 + i % 6) == 0)
        b[pos] = static_cast<int8_t>(int(rng() % (2 * spread)) - spread);
    }
    blocks.push_back(b);
  }
  return blocks;
}

// A block read with a limit it does not reach is the written block; with a smaller limit the
// reader still stops exactly where the writer did.
TEST(Residue, WrittenBlocksReadBackAndLimitsCutBothSidesAlike) {
  std::mt19937 rng(4);
  int complete = 0;
  for (const auto& residue : SampleResidues()) {
    for (uint32_t limit : {127u, static_cast<uint32_t>(rng() % 128)}) {
      zelk::enc::VideoBitWriter w;
      const uint32_t needed = zelk::enc::WriteResidue(w, residue.data(), limit);
      w.Put(0x2D, 7);  // what follows the block
      const auto bytes = w.Bytes();
      zelk::VideoBitReader r = ReaderOver(bytes);
      int8_t got[64];
      std::memset(got, 0x5A, sizeof got);
      zelk::ZelkReadResidue(&r, got, limit);
      ASSERT_EQ(r.Read(7), 0x2Du) << "limit " << limit;
      if (needed <= limit) {
        ++complete;
        ASSERT_EQ(std::vector<int8_t>(got, got + 64), residue) << "limit " << limit;
      }
    }
  }
  EXPECT_GT(complete, 300);  // the sample reaches both outcomes
}

// Hand-made streams: n (3 bits), then per pass the refinement bits of earlier values and the
// list walk (groups at 4, 24, 44, then the group of four at 0); a new value is one sign bit.
TEST(Residue, LimitStopsRightAfterTheUpdateThatExceedsIt) {
  struct Case {
    const char* what;
    const char* bits;  // exactly the bits that must be consumed
    uint32_t limit;
    std::map<int, uint8_t> coded;  // coded index -> byte
  };
  const Case cases[] = {
      {"limit 0: the first update ends reading", "000  000 1 01", 0, {{0, 0xFF}}},
      {"limit 1: the second", "000  000 1 01 00", 1, {{0, 0xFF}, {1, 1}}},
      {"limit not reached: all passes", "000  000 1 01 00 1 1", 2, {{0, 0xFF}, {1, 1}}},
      {"n 7: mask 128 gives 0x80 for +", "111  000 1 00", 0, {{0, 0x80}}},
      {"n 7: and for -", "111  000 1 01", 0, {{0, 0x80}}},
      {"0x80 is negative, so refining by 64 subtracts; the limit ends inside the refinements",
       "111  000 1 00 111  1",
       1,
       {{0, 0x40}}},
  };
  for (const Case& c : cases) {
    const auto bytes = BitStream(std::string(c.bits) + " 1111111111111111");
    zelk::VideoBitReader r = ReaderOver(bytes);
    int8_t got[64];
    std::memset(got, 0x5A, sizeof got);
    zelk::ZelkReadResidue(&r, got, c.limit);
    uint8_t expected[64] = {};
    for (auto [k, v] : c.coded) expected[CoeffScan[k]] = v;
    EXPECT_EQ(0, std::memcmp(got, expected, 64)) << c.what;
    EXPECT_EQ(BitsConsumed(r), BitLength(c.bits)) << c.what;
  }
}

TEST(Residue, ArbitraryBitsStayInsideTheBlock) {
  struct Guarded {
    int8_t before[16];
    int8_t block[64];
    int8_t after[16];
  };
  std::mt19937 rng(6);
  for (int i = 0; i < 3000; ++i) {
    std::vector<uint8_t> bytes(256);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng() & rng());
    bytes[0] |= 0x04;
    Guarded g;
    std::memset(&g, 0x33, sizeof g);
    zelk::VideoBitReader r = ReaderOver(bytes);
    zelk::ZelkReadResidue(&r, g.block, 127);
    for (int j = 0; j < 16; ++j) {
      ASSERT_EQ(g.before[j], 0x33);
      ASSERT_EQ(g.after[j], 0x33);
    }
  }
}

TEST(Residue, AddWrapsAndFollowsThePitch) {
  constexpr int kPitch = 24;
  std::vector<uint8_t> src(kPitch * 8), dst(kPitch * 8, 0xCC);
  int8_t residue[64];
  for (int i = 0; i < 64; ++i) residue[i] = static_cast<int8_t>(i % 2 ? 10 : -5 - i);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i % 2 ? 250 : i);
  zelk::ZelkAddResidue(residue, dst.data() + 4, src.data() + 4, kPitch);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < kPitch; ++x) {
      const int c = x - 4;
      const bool inBlock = c >= 0 && c < 8;
      const int add = inBlock ? residue[y * 8 + c] : 0;
      const uint8_t sum = static_cast<uint8_t>(src[y * kPitch + x] + add);
      ASSERT_EQ(dst[y * kPitch + x], inBlock ? sum : 0xCC) << y << "," << x;
    }
  }
}

}  // namespace
