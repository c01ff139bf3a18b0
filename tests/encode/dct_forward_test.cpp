#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "sdk/decode/video/idct.h"
#include "sdk/decode/video/quant.h"
#include "sdk/encode/video/dctenc_fdct.h"
#include "sdk/encode/video/dctenc_quant.h"
#include "tests/platform/cpu_mask.h"

namespace {

using namespace zelk::enc;

struct Block {
  int16_t v[64];
};

// Random blocks over the whole input range and the extremes where the fixed point is tightest.
std::vector<Block> InputBlocks() {
  std::vector<Block> blocks;
  std::mt19937 rng(3);
  for (int i = 0; i < 500; ++i) {
    Block b;
    for (int16_t& x : b.v) x = static_cast<int16_t>(int(rng() % 511) - 255);
    blocks.push_back(b);
  }
  for (int16_t level : {255, -255}) {
    Block flat, checker;
    for (int i = 0; i < 64; ++i) {
      flat.v[i] = level;
      checker.v[i] = static_cast<int16_t>(((i / 8 + i % 8) & 1) ? level : -level);
    }
    blocks.push_back(flat);
    blocks.push_back(checker);
  }
  return blocks;
}

TEST(ForwardDct, EachLevelGivesTheScalarOutput) {
  zelk::testing::ForEachCpuLevel([](uint32_t features) {
    for (const Block& b : InputBlocks()) {
      int32_t scalar[64], out[64];
      fdct_detail::ForwardDctScalar(b.v, scalar);
      ForwardDct(b.v, out);
      ASSERT_EQ(std::vector<int32_t>(scalar, scalar + 64), std::vector<int32_t>(out, out + 64))
          << features;
    }
  });
}

// Levels and the error sum alike, at every index and for both tables, with the DC clamps and the
// 15-bit limit of AC levels in play.
TEST(Quantise, EachLevelGivesTheScalarResult) {
  zelk::testing::ForEachCpuLevel([](uint32_t features) {
    std::mt19937 rng(8);
    for (const Block& b : InputBlocks()) {
      int32_t f[64];
      ForwardDct(b.v, f);
      f[5] = 32767 * 16;  // beyond any level the passes carry at q 0
      QuantInput in;
      in.dcMin = kInterDcMin;
      in.dcMax = kInterDcMax;
      SetForward(f, in);
      for (const QuantScales* scales : {&kIntraScales, &kInterScales}) {
        for (uint32_t q = 0; q < 16; ++q) {
          in.rounding = {0.5f, static_cast<float>(rng() % 50) / 100};
          int16_t scalar[64], out[64];
          const float e1 = quant_enc_detail::QuantiseScalar(in, (*scales)[q], scalar);
          const float e2 = Quantise(in, (*scales)[q], out);
          ASSERT_EQ(std::vector<int16_t>(scalar, scalar + 64), std::vector<int16_t>(out, out + 64))
              << features;
          ASSERT_EQ(e1, e2) << features;
        }
      }
    }
  });
}

// Levels rounded at the finest quantiser give the pixels back through the decoder's own inverse
// transform: this pins the gain of every position, and rows against columns.
TEST(ForwardDct, FinestLevelsInvertThroughTheDecoder) {
  std::mt19937 rng(5);
  for (int i = 0; i < 200; ++i) {
    uint8_t pixels[64];
    int16_t in[64];
    for (int p = 0; p < 64; ++p) {
      // A gradient with noise that differs along rows and columns.
      const int v = 20 + (p / 8) * 25 + (p % 8) * 3 + int(rng() % (1 + i % 40));
      pixels[p] = static_cast<uint8_t>(v > 255 ? 255 : v);
      in[p] = pixels[p];
    }
    int32_t f[64];
    ForwardDct(in, f);
    QuantInput quant{{0.5f, 0.5f}, kIntraDcMin, kIntraDcMax, {}, {}, 0};
    SetForward(f, quant);
    int16_t levels[64];
    Quantise(quant, kIntraScales[0], levels);
    uint8_t out[64];
    zelk::ZelkIdctPut(levels, zelk::IntraQuant[0].data(), out, 8);
    // The finest steps of the highest frequencies are about 5, so single pixels may be off by a
    // few; a wrong gain or a transposed basis is off by far more.
    int sse = 0;
    for (int p = 0; p < 64; ++p) {
      const int d = out[p] - pixels[p];
      ASSERT_LE(std::abs(d), 4) << "block " << i << " pixel " << p;
      sse += d * d;
    }
    EXPECT_LE(sse, 64) << "block " << i;
  }
}

}  // namespace
