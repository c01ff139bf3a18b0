// Each block type is chosen where the content calls for it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sdk/encode/video/blockwriter.h"
#include "sdk/encode/video/enc/planeencoder.h"

namespace zelk::test {
namespace {

// Paints small synthetic 64x64 pictures, each with structure that suits one block type, and checks
// that the plane encoder uses that type at least once. A table row supplies the picture functions,
// the lambda and the expected type. The test paints them into buffers, encodes one plane and reads
// the count from the encoder's tally. The decoded result is not examined here, only the choice.
constexpr uint32_t kSize = 64;

using Draw = std::function<uint8_t(uint32_t x, uint32_t y)>;

// Unsigned arithmetic wraps by definition, so a coordinate pair gives the same value on every run.
// The shifts fold high bits into the low ones, which matters because the pictures keep only the
// low byte or a single bit.
uint32_t Hash(uint32_t x, uint32_t y) {
  uint32_t h = x * 374761393u + y * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

struct ChoiceCase {
  const char* name;
  BlockType kind;
  // Selects which half of the tally is read, so a type used only at the other scale does not
  // satisfy the case.
  bool scaled;
  double lambda;
  Draw current;
  Draw previous = nullptr;  // null: a key frame
};

std::vector<uint8_t> Paint(const Draw& d) {
  std::vector<uint8_t> p(kSize * kSize);
  for (uint32_t y = 0; y < kSize; ++y)
    for (uint32_t x = 0; x < kSize; ++x) p[y * kSize + x] = d(x, y);
  return p;
}

// Each 2x2 square has one value: (4, 6) and (5, 7) both hash (2, 3). Detail therefore survives
// halving the resolution, which the scaled raw case relies on.
uint8_t Texture(uint32_t x, uint32_t y) {
  return uint8_t(Hash(x / 2, y / 2) & 0xFF);
}

class BlockChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(BlockChoiceTest, TypeIsChosen) {
  const ChoiceCase& c = GetParam();
  const std::vector<uint8_t> source = Paint(c.current);
  std::vector<uint8_t> previous;
  // For a key frame this stays empty, and Encode below gets a null pointer instead of the view
  // over it.
  if (c.previous) previous = Paint(c.previous);
  std::vector<uint8_t> recon(source.size());
  const enc::PlaneView src{source.data(), kSize, kSize, kSize};
  const enc::PlaneView prev{previous.data(), kSize, kSize, kSize};
  enc::PlaneSettings settings;
  settings.lambda = c.lambda;
  settings.search = enc::MotionSearch::kExhaustive;
  enc::PlaneEncoder encoder;
  enc::VideoBitWriter bits;
  enc::BlockTally tally;
  encoder.Encode(src, c.previous ? &prev : nullptr, recon.data(), settings, false, bits, &tally);
  const auto& counts = c.scaled ? tally.scaled : tally.plain;
  // Other types may appear in the same plane; one block of the expected kind is enough.
  EXPECT_GT(counts[c.kind], 0u);
}

// Scaled rows mostly repeat a plain pattern with cells twice as large. Rows with a second function
// are coded against a previous picture. In "motion" the current pixel (x, y) equals the previous
// one at (x - 3, y - 2); in "inter" and "residue" it comes from (x + 3, y + 2), plus a ramp or
// noise of 0 to 3. Halving the texture there leaves headroom: 127 + 63 = 190 still fits a byte.
const ChoiceCase kCases[] = {
    {"fill", kFillBlock, false, 16,
     [](uint32_t x, uint32_t y) { return uint8_t(Hash(x / 8, y / 8)); }},
    {"scaled_fill", kFillBlock, true, 16,
     [](uint32_t x, uint32_t y) { return uint8_t(Hash(x / 16, y / 16)); }},
    {"pattern", kPatternBlock, false, 16,
     [](uint32_t x, uint32_t y) { return uint8_t(Hash(x, y) & 1 ? 200 : 30); }},
    {"scaled_pattern", kPatternBlock, true, 16,
     [](uint32_t x, uint32_t y) { return uint8_t(Hash(x / 2, y / 2) & 1 ? 200 : 30); }},
    {"run", kRunBlock, false, 4,
     [](uint32_t x, uint32_t y) { return uint8_t(Hash(x / 8, y) & 0xF0); }},
    {"raw", kRawBlock, false, 0.01, [](uint32_t x, uint32_t y) { return uint8_t(Hash(x, y)); }},
    {"scaled_raw", kRawBlock, true, 0.01, Texture},
    {"intra", kIntraBlock, false, 30,
     [](uint32_t x, uint32_t y) {
       return uint8_t(40 + x * 2 + (y % 8) * 9 + (Hash(x / 8, y / 8) & 63));
     }},
    {"scaled_run", kRunBlock, true, 4,
     [](uint32_t x, uint32_t y) { return uint8_t(Hash(x / 16, y / 2) & 0xF0); }},
    {"scaled_intra", kIntraBlock, true, 60,
     [](uint32_t x, uint32_t y) { return uint8_t(60 + x + y / 2 + (Hash(x / 16, y / 16) & 31)); }},
    {"skip", kSkipBlock, false, 16, Texture, Texture},
    {"motion", kMotionBlock, false, 16, Texture,
     [](uint32_t x, uint32_t y) { return Texture(x + 3, y + 2); }},
    {"inter", kInterBlock, false, 30,
     [](uint32_t x, uint32_t y) { return uint8_t(Texture(x + 3, y + 2) / 2 + (x + y) / 2); },
     [](uint32_t x, uint32_t y) { return uint8_t(Texture(x, y) / 2); }},
    {"residue", kResidueBlock, false, 2,
     [](uint32_t x, uint32_t y) { return uint8_t(Texture(x + 3, y + 2) / 2 + (Hash(x, y) & 3)); },
     [](uint32_t x, uint32_t y) { return uint8_t(Texture(x, y) / 2); }},
};

// The row's name becomes the test name's suffix, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Content, BlockChoiceTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelk::test
