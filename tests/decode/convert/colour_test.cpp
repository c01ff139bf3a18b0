// Colours of the vector and scalar variants: the reference values of both, dither patterns,
// alpha bits, channel order.
#include <gtest/gtest.h>

#include "sdk/decode/convert/scalartables.h"
#include "tests/decode/convert/convert_fixture.h"

namespace zelk::testing {
namespace {

// Flat or seeded random YUV pictures go through Convert into a marker-filled target, and PixelAt
// reads the result back for exact comparison. The feature bits choose between the vector variant
// (kWithMmx) and the scalar one (kNoMmx), while the form held in ConvertState picks the vector
// kernels. The two variants round differently, so each has its own reference list: mid grey gives
// 130, 131, 129 in the vector variant and 128, 131, 129 in the scalar one. All vector forms share
// one list and must agree to the bit.
struct Colour {
  uint8_t y, u, v;
  uint8_t r, g, b;
};

// Converts a flat 16 x 2 picture to Xrgb32 and expects every pixel to be the colour.
void ExpectFlatColours(const std::vector<Colour>& colours, uint32_t features, VectorForm form) {
  for (const Colour& c : colours) {
    SCOPED_TRACE(::testing::Message()
                 << "Y " << int(c.y) << " U " << int(c.u) << " V " << int(c.v));
    Picture pic(16, 2);
    pic.Fill(c.y, c.u, c.v);
    Target t = MakeTarget(16, 2, Xrgb32);
    ConvertState s = FreshState(form);
    Convert(s, pic, t, {.flags = Xrgb32, .features = features});
    // The top byte of the expected value is zero and PixelAt reads four bytes, so the unused byte
    // must be written as zero as well; a leftover 0xEE marker there fails the test.
    const uint32_t want = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
    for (uint32_t line = 0; line < 2; ++line) {
      for (uint32_t x = 0; x < 16; ++x) ASSERT_EQ(PixelAt(t, Xrgb32, line, x), want) << x;
    }
  }
}

TEST(ConvertColours, VectorVariantGivesTheReferenceColoursInEveryForm) {
  const std::vector<Colour> colours = {
      {16, 128, 128, 0, 1, 0},  {128, 128, 128, 130, 131, 129}, {235, 128, 128, 254, 255, 254},
      {81, 90, 240, 255, 1, 0}, {145, 54, 34, 0, 255, 0},       {41, 240, 110, 0, 0, 255},
  };
  // One reference list serves all forms, so a kernel that rounds differently from the portable one
  // fails here on any processor that can run it.
  for (VectorForm form : AvailableForms()) {
    SCOPED_TRACE(int(form));
    ExpectFlatColours(colours, kWithMmx, form);
  }
}

TEST(ConvertColours, ScalarVariantGivesTheReferenceColours) {
  ExpectFlatColours({{16, 128, 128, 0, 1, 0},
                     {128, 128, 128, 128, 131, 129},
                     {235, 128, 128, 253, 255, 254},
                     {81, 90, 240, 253, 2, 0},
                     {41, 240, 110, 0, 1, 253}},
                    kNoMmx, VectorForm::kPortable);
}

// Chroma is signed around the neutral 128, and its top two entries share the value 51. Luma 16 is
// black, so 15 must stay at 0 instead of going negative.
TEST(ConvertColours, ScalarMapsSaturateAtTheirEnds) {
  ScalarTables t{};
  BuildScalarMaps(t);
  EXPECT_EQ(t.chromaMap[0], -52);
  EXPECT_EQ(t.chromaMap[128], 0);
  EXPECT_EQ(t.chromaMap[254], 51);
  EXPECT_EQ(t.chromaMap[255], 51);
  EXPECT_EQ(t.lumaMap[15], 0);
  EXPECT_EQ(t.lumaMap[16], 0);
  EXPECT_EQ(t.lumaMap[234], 254);
  EXPECT_EQ(t.lumaMap[235], 255);
}

// A width of 37 leaves pixels over after whole groups of 8 or 16, and the odd height leaves a last
// row without a partner, so the ends of rows and of the picture are compared too.
TEST(ConvertColours, Xbgr32SwapsRedAndBlueOfXrgb32InBothVariants) {
  Picture pic(37, 9);
  pic.Randomise(7);
  for (uint32_t features : {kWithMmx, kNoMmx}) {
    // Both conversions use one state, so the second also shows that a change of format takes
    // effect on a state that has already been used.
    ConvertState s = FreshState(BestVectorForm(NuvCpuFeatures()));
    Target rgb = MakeTarget(37, 9, Xrgb32), bgr = MakeTarget(37, 9, Xbgr32);
    Convert(s, pic, rgb, {.flags = Xrgb32, .features = features});
    Convert(s, pic, bgr, {.flags = Xbgr32, .features = features});
    for (uint32_t line = 0; line < 9; ++line) {
      for (uint32_t x = 0; x < 37; ++x) {
        const uint32_t p = PixelAt(rgb, Xrgb32, line, x);
        // 0x112233 becomes 0x332211. The top byte is dropped, so the Xbgr32 pixel must have zero
        // there.
        const uint32_t swapped = (p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16;
        ASSERT_EQ(PixelAt(bgr, Xbgr32, line, x), swapped) << line << "," << x;
      }
    }
  }
}

// The vector variant turns this grey into red 130 and green 131. In 5 bits red is 130 / 8 = 16.25,
// so one position in four shows 17; in 6 bits green is 131 / 4 = 32.75, so three in four show 33.
// The dither thus keeps the average over each 2 x 2 block.
TEST(ConvertColours, Rgb565VectorDitherFollowsRowAndColumnParity) {
  for (VectorForm form : AvailableForms()) {
    Picture pic(16, 4);
    pic.Fill(128, 128, 128);
    Target t = MakeTarget(16, 4, Rgb565);
    ConvertState s = FreshState(form);
    Convert(s, pic, t, {.flags = Rgb565});
    // {even row, odd row} x {even column, odd column}.
    const uint32_t green[2][2] = {{32, 33}, {33, 33}}, red[2][2] = {{16, 16}, {16, 17}};
    for (uint32_t line = 0; line < 4; ++line) {
      for (uint32_t x = 0; x < 16; ++x) {
        const uint32_t p = PixelAt(t, Rgb565, line, x);
        ASSERT_EQ(p >> 5 & 63, green[line & 1][x & 1]) << line << "," << x;
        ASSERT_EQ(p >> 11, red[line & 1][x & 1]) << line << "," << x;
      }
    }
  }
}

TEST(ConvertColours, AlphaBitsFollowTheAlphaPlane) {
  struct Case {
    uint32_t format;
    uint8_t alpha;
    uint32_t mask, want;
  };
  // One alpha bit is set for 255 and clear for 127; four bits keep the high nibble, so 0x9F
  // becomes 9 and is not rounded up to 10. The 32-bit formats carry the byte unchanged.
  const Case cases[] = {
      {Argb1555, 255, 0x8000, 0x8000},          {Argb1555, 127, 0x8000, 0},
      {Argb4444, 0x9F, 0xF000, 0x9000},         {Argb32, 0x5A, 0xFF000000u, 0x5A000000u},
      {Abgr32, 0xC3, 0xFF000000u, 0xC3000000u},
  };
  for (uint32_t features : {kWithMmx, kNoMmx}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "format " << c.format << " features " << features);
      Picture pic(16, 2, true);
      pic.Fill(200, 100, 150, c.alpha);
      Target t = MakeTarget(16, 2, c.format);
      ConvertState s = FreshState(BestVectorForm(NuvCpuFeatures()));
      Convert(s, pic, t, {.flags = c.format, .features = features});
      for (uint32_t x = 0; x < 16; ++x) ASSERT_EQ(PixelAt(t, c.format, 1, x) & c.mask, c.want);
    }
  }
}

// The 0xEE marker has its top bit set, so alpha bits that were merely left unwritten would fail in
// each of these formats.
TEST(ConvertColours, AlphaFormatsWithoutAnAlphaPlaneWriteZeroAlpha) {
  for (uint32_t features : {kWithMmx, kNoMmx}) {
    for (uint32_t format : {Argb32, Abgr32, Argb4444, Argb1555}) {
      Picture pic(16, 2);
      pic.Fill(235, 128, 128);
      Target t = MakeTarget(16, 2, format);
      ConvertState s = FreshState(BestVectorForm(NuvCpuFeatures()));
      Convert(s, pic, t, {.flags = format, .features = features});
      const uint32_t mask = format == Argb4444 ? 0xF000 : format == Argb1555 ? 0x8000 : 0xFF000000u;
      for (uint32_t x = 0; x < 16; ++x) {
        const uint32_t p = PixelAt(t, format, 0, x);
        ASSERT_EQ(p & mask, 0u) << format;
        ASSERT_NE(p, 0u) << format;  // the colour itself is there
      }
    }
  }
}

// Dither must not lift black to the next level nor carry white past the top one. The four rows and
// sixteen columns repeat the pattern's row and column parities.
TEST(ConvertColours, Pal332BlackAndWhiteOnEveryDitherPosition) {
  for (uint32_t features : {kWithMmx, kNoMmx}) {
    for (VectorForm form : AvailableForms()) {
      ConvertState s = FreshState(form);
      Picture pic(16, 4);
      Target t = MakeTarget(16, 4, Pal332);
      pic.Fill(16, 128, 128);
      Convert(s, pic, t, {.flags = Pal332, .features = features});
      for (uint32_t line = 0; line < 4; ++line) {
        for (uint32_t x = 0; x < 16; ++x) ASSERT_EQ(PixelAt(t, Pal332, line, x), 0u);
      }
      // White is checked for the scalar variant only; the vector variant ends with black.
      if (features == kWithMmx) continue;
      pic.Fill(235, 128, 128);
      // The target still holds the zeros of the black pass, so a 255 can only come from this
      // conversion.
      Convert(s, pic, t, {.flags = Pal332, .features = features});
      for (uint32_t line = 0; line < 4; ++line) {
        for (uint32_t x = 0; x < 16; ++x) ASSERT_EQ(PixelAt(t, Pal332, line, x), 255u);
      }
    }
  }
}

}  // namespace
}  // namespace zelk::testing
