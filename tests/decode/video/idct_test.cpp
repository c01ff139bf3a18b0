/*
 * Checks the inverse-transform kernel and the entry points that write into a plane, byte for byte,
 * against a plain scalar model. ReferencePixels builds that model from MulShift and two passes of
 * Reference1D, and MakeBlock feeds both sides from fixed seeds. The last test uses hand-computed
 * constants instead, so it holds independently of the model.
 */
#include "sdk/decode/video/idct.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "sdk/decode/video/idct_kernels.h"
#include "sdk/decode/video/quant.h"
#include "tests/platform/cpu_mask.h"

namespace {

// The transform written out directly: 64-bit arithmetic, wrapped to 32 bits after every step.
int32_t Wrap(int64_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}
// The product is wrapped before the shift, so its high bits are lost: 1048576 * 4096 is 2^32 and
// gives 0, not 2097152. The shift rounds towards minus infinity, so -1 >> 11 stays -1.
int32_t MulShift(int32_t v, int32_t k) {
  return Wrap(int64_t{v} * k) >> 11;
}

// Even inputs feed a0 to a3 and odd inputs a4 to a7. The b terms are a chain: b2 needs b0 and b1,
// b3 needs b2, b4 needs b3. Outputs k and 7 - k share their even part and differ in the sign of
// the b term; for b4 the plus goes to y[4].
void Reference1D(const int32_t x[8], int32_t y[8]) {
  const int32_t a0 = Wrap(int64_t{x[0]} + x[4]), a1 = Wrap(int64_t{x[0]} - x[4]);
  const int32_t a2 = Wrap(int64_t{x[2]} + x[6]), a3 = MulShift(Wrap(int64_t{x[2]} - x[6]), 2896);
  const int32_t a4 = Wrap(int64_t{x[5]} + x[3]), a5 = Wrap(int64_t{x[5]} - x[3]);
  const int32_t a6 = Wrap(int64_t{x[1]} + x[7]), a7 = Wrap(int64_t{x[1]} - x[7]);
  const int32_t b0 = Wrap(int64_t{a4} + a6);
  const int32_t b1 = MulShift(Wrap(int64_t{a5} + a7), 3784);
  const int32_t b2 = Wrap(int64_t{MulShift(a5, -5352)} - b0 + b1);
  const int32_t b3 = Wrap(int64_t{MulShift(Wrap(int64_t{a6} - a4), 2896)} - b2);
  const int32_t b4 = Wrap(int64_t{MulShift(a7, 2217)} - b1 + b3);
  y[0] = Wrap(int64_t{a0} + a2 + b0);
  y[7] = Wrap(int64_t{a0} + a2 - b0);
  y[1] = Wrap(int64_t{a1} + a3 - a2 + b2);
  y[6] = Wrap(int64_t{a1} + a3 - a2 - b2);
  y[2] = Wrap(int64_t{a1} - a3 + a2 + b3);
  y[5] = Wrap(int64_t{a1} - a3 + a2 - b3);
  y[4] = Wrap(int64_t{a0} - a2 + b4);
  y[3] = Wrap(int64_t{a0} - a2 - b4);
}

// Columns go first, then rows. MulShift drops fraction bits, so swapping the passes could change
// the result.
std::vector<uint8_t> ReferencePixels(const int16_t block[64], const int32_t quant[64]) {
  int32_t t[8][8];
  for (int c = 0; c < 8; ++c) {
    int32_t x[8], y[8];
    for (int r = 0; r < 8; ++r) x[r] = MulShift(block[r * 8 + c], quant[r * 8 + c]);
    Reference1D(x, y);
    for (int r = 0; r < 8; ++r) t[r][c] = y[r];
  }
  std::vector<uint8_t> pixels(64);
  for (int r = 0; r < 8; ++r) {
    int32_t y[8];
    Reference1D(t[r], y);
    // With a bias of 127 an exact half rounds down: 128 gives 0 and 129 gives 1. The cast keeps
    // the low byte, without clamping.
    for (int c = 0; c < 8; ++c) pixels[r * 8 + c] = static_cast<uint8_t>(Wrap(y[c] + 127LL) >> 8);
  }
  return pixels;
}

// Blocks of the kinds a stream carries and beyond: full-range values with arbitrary factors (for
// the wrapping), small values with the real tables, sparse blocks and DC-only blocks.
struct RandomBlock {
  int16_t block[64];
  int32_t quant[64];
};

// The block starts zeroed, which kinds 2 and 3 rely on for their unset coefficients. Kind 2 may
// draw a position twice, so it sets at most three.
RandomBlock MakeBlock(std::mt19937& rng, int kind) {
  RandomBlock b{};
  std::uniform_int_distribution<int> small(-40, 40);
  std::uniform_int_distribution<int> full(-32768, 32767);
  std::uniform_int_distribution<int> position(0, 63);
  const auto& tables = rng() & 1 ? zelk::IntraQuant : zelk::InterQuant;
  std::memcpy(b.quant, tables[rng() % 16].data(), sizeof b.quant);
  switch (kind % 4) {
    case 0:
      for (auto& f : b.quant) f = static_cast<int32_t>(rng());
      for (auto& v : b.block) v = static_cast<int16_t>(full(rng));
      break;
    case 1:
      for (auto& v : b.block) v = static_cast<int16_t>(small(rng));
      break;
    case 2:
      for (int i = 0; i < 3; ++i) b.block[position(rng)] = static_cast<int16_t>(small(rng) * 8);
      break;
    case 3:
      b.block[0] = static_cast<int16_t>(full(rng) / 8);
      break;
  }
  return b;
}

// At every processor level the kernel gives the transform's bytes.
TEST(IdctKernels, EachLevelFollowsTheArithmetic) {
  zelk::testing::ForEachCpuLevel([](uint32_t features) {
    // Seeding inside the callback gives each level the same blocks.
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
      const RandomBlock b = MakeBlock(rng, i);
      uint8_t pixels[64];
      zelk::idct_detail::IdctPixels(b.block, b.quant, pixels);
      ASSERT_EQ(std::vector<uint8_t>(pixels, pixels + 64), ReferencePixels(b.block, b.quant))
          << "case " << i << " features " << features;
    }
  });
}

// The three entry points write exactly their area of a plane with a pitch, and nothing else.
TEST(IdctEntryPoints, PutScaledAndAddWriteTheTransformIntoTheirArea) {
  constexpr int kPitch = 40;
  // The origin leaves a margin on all sides, even around the 16x16 scaled area, so a stray write
  // there shows up against the 0xCC fill.
  constexpr int kOrigin = 8 * kPitch + 8;
  std::mt19937 rng(11);
  for (int i = 0; i < 400; ++i) {
    const RandomBlock b = MakeBlock(rng, i);
    const std::vector<uint8_t> expected = ReferencePixels(b.block, b.quant);
    std::vector<uint8_t> source(kPitch * 32);
    for (auto& s : source) s = static_cast<uint8_t>(rng());

    std::vector<uint8_t> put(kPitch * 32, 0xCC), scaled(kPitch * 32, 0xCC), add(kPitch * 32, 0xCC);
    zelk::ZelkIdctPut(b.block, b.quant, put.data() + kOrigin, kPitch);
    zelk::ZelkIdctPutScaled(b.block, b.quant, scaled.data() + kOrigin, kPitch);
    const uint32_t q = rng() % 16;
    // ZelkIdctAdd takes a table index, not factors, so its expectation is computed separately from
    // b.quant.
    const std::vector<uint8_t> inter = ReferencePixels(b.block, zelk::InterQuant[q].data());
    zelk::ZelkIdctAdd(b.block, q, add.data() + kOrigin, kPitch, source.data() + kOrigin, kPitch);

    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < kPitch; ++x) {
        const int at = y * kPitch + x;
        const int r = y - 8, c = x - 8;
        const bool inBlock = r >= 0 && r < 8 && c >= 0 && c < 8;
        const bool inArea = r >= 0 && r < 16 && c >= 0 && c < 16;
        ASSERT_EQ(put[at], inBlock ? expected[r * 8 + c] : 0xCC) << y << "," << x;
        // Each pixel is doubled both ways: r = 5, c = 11 reads expected[2 * 8 + 5].
        ASSERT_EQ(scaled[at], inArea ? expected[r / 2 * 8 + c / 2] : 0xCC) << y << "," << x;
        const uint8_t sum = static_cast<uint8_t>(source[at] + (inBlock ? inter[r * 8 + c] : 0));
        ASSERT_EQ(add[at], inBlock ? sum : 0xCC) << y << "," << x;
      }
    }
  }
}

// A DC-only block is one value everywhere, (((dc * T[0]) >> 11) + 127) >> 8, wrapped to a byte.
TEST(IdctEntryPoints, DcOnlyBlocksAreFlatAndWrapWithoutClamping) {
  struct Case {
    int16_t dc;
    uint8_t pixel;
  };
  // With T[0] = 65536 the product step multiplies by 32: dc 8 gives 256, and (256 + 127) >> 8 is
  // 1; dc -4 gives -128, and -1 >> 8 is -1, stored as 255.
  const Case cases[] = {{8, 1}, {0, 0}, {2048, 0 /* 256 */}, {-4, 255 /* -1 */}, {2040, 255}};
  for (const Case& c : cases) {
    int16_t block[64] = {c.dc};
    uint8_t out[64];
    zelk::ZelkIdctPut(block, zelk::IntraQuant[0].data(), out, 8);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 64), std::vector<uint8_t>(64, c.pixel))
        << "dc " << c.dc;
  }
  // Added to a source the result wraps too: 250 + 10 = 4, 3 + 255 = 2.
  int16_t block[64] = {};
  block[0] = 10 * 8;  // inter q 0 has T[0] = 65536 too: pixel value 10
  uint8_t src[64], dst[64];
  std::memset(src, 250, 64);
  zelk::ZelkIdctAdd(block, 0, dst, 8, src, 8);
  EXPECT_EQ(dst[0], 4);
  EXPECT_EQ(dst[63], 4);
  block[0] = -4;
  std::memset(src, 3, 64);
  zelk::ZelkIdctAdd(block, 0, dst, 8, src, 8);
  EXPECT_EQ(dst[27], 2);
}

}  // namespace
