#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "sdk/decode/video/dct.h"
#include "sdk/encode/video/coeffwriter.h"
#include "tests/decode/video/dct_streams.h"

namespace {

using namespace zelk::test;
using zelk::CoeffScan;

// Blocks as an encoder produces them and at the limits of the coding.
std::vector<std::vector<int16_t>> SampleBlocks() {
  std::vector<std::vector<int16_t>> blocks;
  blocks.push_back(std::vector<int16_t>(64, 0));
  for (int pos = 1; pos < 64; ++pos) {  // a lone coefficient at every position
    std::vector<int16_t> b(64, 0);
    b[pos] = static_cast<int16_t>(pos % 2 ? pos : -pos * 9);
    blocks.push_back(b);
  }
  std::vector<int16_t> extremes(64, 0);
  extremes[1] = 32767;
  extremes[63] = -32767;
  extremes[9] = 1;
  blocks.push_back(extremes);
  std::mt19937 rng(3);
  for (int i = 0; i < 300; ++i) {
    std::vector<int16_t> b(64, 0);
    const int spread = 1 << (i % 15);
    const int density = 1 + i % 8;  // one in `density` positions coded
    for (int pos = 1; pos < 64; ++pos) {
      if (rng() % density == 0) b[pos] = static_cast<int16_t>(int(rng() % (2 * spread)) - spread);
    }
    blocks.push_back(b);
  }
  return blocks;
}

TEST(DctCoeffs, WrittenBlocksReadBackExactlyAndBackToBack) {
  const auto blocks = SampleBlocks();
  zelk::enc::VideoBitWriter w;
  std::vector<size_t> ends;
  for (const auto& b : blocks) {
    ASSERT_TRUE(zelk::enc::WriteDctCoeffs(w, b.data()));
    ends.push_back(w.BitCount());
  }
  const auto bytes = w.Bytes();
  zelk::VideoBitReader r = ReaderOver(bytes);
  for (size_t i = 0; i < blocks.size(); ++i) {
    int16_t got[64];
    for (auto& v : got) v = 0x5555;  // stale values must all be replaced
    got[0] = -77;
    zelk::ZelkReadDctCoeffs(&r, got);
    EXPECT_EQ(got[0], -77) << "block " << i;
    for (int pos = 1; pos < 64; ++pos) ASSERT_EQ(got[pos], blocks[i][pos]) << i << " @" << pos;
    ASSERT_EQ(BitsConsumed(r), ends[i]) << "block " << i;
  }
}

TEST(DctCoeffs, WriterRefusesAMagnitudeOf32768) {
  int16_t block[64] = {};
  block[5] = -32768;
  zelk::enc::VideoBitWriter w;
  EXPECT_FALSE(zelk::enc::WriteDctCoeffs(w, block));
  EXPECT_EQ(w.BitCount(), 0u);
}

// Hand-made streams for the order of the list walk. Initial list: groups at 4, 24, 44, then the
// singles 1, 2, 3. In a group, a value's bit 0 means "significant now", 1 means "ask again next
// pass"; a significant value in pass p is p bits, the last of them the sign.
TEST(DctCoeffs, ListWalkOrder) {
  struct Case {
    const char* what;
    const char* bits;
    std::map<int, int> coded;  // coded index -> value
  };
  const Case cases[] = {
      {"no passes", "0000", {}},
      {"one pass gives +-1 from a sign bit", "1000 000 11 0 10", {{1, -1}, {3, 1}}},
      {"a group of twenty codes four, splits at once, and its appended groups join the pass",
       "1000  1 00 111  1  1 01 111  00 000  1 00 111  0 0",
       {{4, 1}, {8, -1}, {12, 1}}},
      {"singles put in front wait a pass and come newest first",
       "0100  1 1111 0 00 000   10 11 0 0  0 00 000",
       {{7, 1}, {6, -1}}},
      {"a value of pass 3: two magnitude bits below the top, then the sign",
       "1100  000 1 101 0 0  000 0 0  000 0 0",
       {{1, -5}}},
  };
  for (const Case& c : cases) {
    const auto bytes = BitStream(c.bits);
    zelk::VideoBitReader r = ReaderOver(bytes);
    int16_t got[64];
    for (auto& v : got) v = 0x5555;
    zelk::ZelkReadDctCoeffs(&r, got);
    int16_t expected[64] = {};
    expected[0] = 0x5555;
    for (auto [k, v] : c.coded) expected[CoeffScan[k]] = static_cast<int16_t>(v);
    EXPECT_EQ(std::vector<int16_t>(got, got + 64), std::vector<int16_t>(expected, expected + 64))
        << c.what;
    EXPECT_EQ(BitsConsumed(r), BitLength(c.bits)) << c.what;
  }
}

// Whatever the bits, the reader writes positions 1 to 63 only.
TEST(DctCoeffs, ArbitraryBitsStayInsideTheBlock) {
  struct Guarded {
    int16_t before[8];
    int16_t block[64];
    int16_t after[8];
  };
  std::mt19937 rng(5);
  for (int i = 0; i < 3000; ++i) {
    std::vector<uint8_t> bytes(256);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng() & rng());  // fewer 1s: longer walks
    bytes[0] |= 0x0C;                                               // many passes
    Guarded g;
    std::memset(&g, 0x33, sizeof g);
    zelk::VideoBitReader r = ReaderOver(bytes);
    zelk::ZelkReadDctCoeffs(&r, g.block);
    for (int j = 0; j < 8; ++j) {
      ASSERT_EQ(g.before[j], 0x3333);
      ASSERT_EQ(g.after[j], 0x3333);
    }
    ASSERT_EQ(g.block[0], 0x3333);
  }
}

}  // namespace
