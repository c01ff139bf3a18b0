// The display buffer's arithmetic, case by case.
#include <gtest/gtest.h>

#include "sdk/display/displaymode.h"
#include "sdk/display/displayrules.h"
#include "zelk/zelkdisplay.h"

namespace zelk::display {
namespace {

// Equal sizes need no stretch and give 0. A whole multiple (1280 / 640 = 2) is told apart from any
// other enlargement (800), and an exact divisor (320) from any other reduction (500), because a
// back end may manage only the whole-number kinds.
TEST(DisplayRules, StretchClasses) {
  struct Case {
    uint32_t size, dest;
    uint32_t width;
  } cases[] = {{640, 640, 0},
               {640, 1280, StretchWidthMultiple},
               {640, 800, StretchWidthUp},
               {640, 320, StretchWidthDivide},
               {640, 500, StretchWidthDown}};
  for (const Case& c : cases) {
    EXPECT_EQ(StretchClass(c.size, c.dest, false), c.width) << c.dest;
    // The same sizes measured as heights must give the width flag moved four bits down, so the two
    // flag groups have to keep that spacing.
    EXPECT_EQ(StretchClass(c.size, c.dest, true), c.width >> 4) << c.dest;
  }
}

TEST(DisplayRules, CapabilitiesGiveStretchSets) {
  // A general stretch capability includes the whole-number case, so one bit yields two flags. The
  // integer-only capabilities on the next line yield just the exact flag for each direction.
  EXPECT_EQ(StretchSetFromCaps(kCapStretchX), StretchWidthMultiple | StretchWidthUp);
  EXPECT_EQ(StretchSetFromCaps(kCapStretchXInteger | kCapShrinkXInteger),
            StretchWidthMultiple | StretchWidthDivide);
  EXPECT_EQ(StretchSetFromCaps(kCapShrinkY), StretchHeightDivide | StretchHeightDown);
  EXPECT_EQ(StretchSetFromCaps(0xFF), StretchAll);
}

// A FourCC decides the format on its own, with bit count and masks left at zero. Without one, bit
// count and masks must match together: changing green from 0x03E0 to 0x03F0 turns Argb1555 into
// -1, and the 1555 masks with a bit count of 15 are refused too.
TEST(DisplayRules, SurfaceFormats) {
  struct Case {
    SurfaceFormat f;
    int32_t code;
  } cases[] = {
      {{kFourCCUYVY, 0, 0, 0, 0, 0}, UYVY},
      {{kFourCCYV12, 0, 0, 0, 0, 0}, YV12},
      {{kFourCCYUY2, 0, 0, 0, 0, 0}, YUY2},
      {{FourCC('I', '4', '2', '0'), 0, 0, 0, 0, 0}, -1},
      {{0, 8, 0, 0, 0, 0}, Pal332},
      {{0, 24, 0xFF0000, 0xFF00, 0xFF, 0}, Rgb24},
      {{0, 24, 0xFF, 0xFF00, 0xFF0000, 0}, Bgr24},
      {{0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000}, Argb32},
      {{0, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000}, Abgr32},
      {{0, 32, 0xFF0000, 0xFF00, 0xFF, 0}, Xrgb32},
      {{0, 32, 0xFF, 0xFF00, 0xFF0000, 0}, Xbgr32},
      {{0, 16, 0xF800, 0x07E0, 0x001F, 0}, Rgb565},
      {{0, 16, 0x7C00, 0x03E0, 0x001F, 0x8000}, Argb1555},
      {{0, 16, 0x7C00, 0x03F0, 0x001F, 0x8000}, -1},
      {{0, 16, 0x7C00, 0x03E0, 0x001F, 0}, Xrgb1555},
      {{0, 16, 0xFC00, 0x03E0, 0x001F, 0}, Rgb655},
      {{0, 16, 0xFC00, 0x03F0, 0x000F, 0}, Rgb664},
      {{0, 16, 0x0F00, 0x00F0, 0x000F, 0xF000}, Argb4444},
      {{0, 16, 0x001F, 0x07E0, 0xF800, 0}, -1},
      {{0, 15, 0x7C00, 0x03E0, 0x001F, 0}, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PixelFormatOf(c.f), c.code) << c.f.bitCount << " " << std::hex << c.f.redMask;
}

// The key takes the lowest bit of the red mask and of the blue mask: 0xF800 gives 0x0800, 0x001F
// gives 0x0001, together 0x0801. With 8 bits there are no masks to work from, and the answer is
// the fixed index 253.
TEST(DisplayRules, ColourKeyIsTheDarkestMagenta) {
  EXPECT_EQ(ColourKey(8, 0, 0), 253u);
  EXPECT_EQ(ColourKey(16, 0xF800, 0x001F), 0x0801u);
  EXPECT_EQ(ColourKey(16, 0x7C00, 0x001F), 0x0401u);
  EXPECT_EQ(ColourKey(32, 0xFF0000, 0x0000FF), 0x010001u);
}

TEST(DisplayRules, RectanglesScaleWithTheDestination) {
  // Twice as wide: (16, 32, 16, 16) lands at x = 32 to 64.
  const Box b = ScaledBox({16, 32, 16, 16}, 320, 240, 640, 240, 0, 0);
  EXPECT_EQ(b.left, 32);
  EXPECT_EQ(b.right, 64);
  EXPECT_EQ(b.top, 32);
  EXPECT_EQ(b.bottom, 48);
  // Truncating, and moved by the origin.
  const Box t = ScaledBox({1, 1, 2, 2}, 3, 3, 4, 4, 10, 20);
  EXPECT_EQ(t.left, 11);
  EXPECT_EQ(t.top, 21);
  // Edges are scaled, not sizes: the right edge 1 + 2 = 3 becomes 3 * 4 / 3 = 4, plus 10 is 14.
  // Scaling the width instead would give 11 + 2 = 13 and leave a gap beside the next rectangle.
  EXPECT_EQ(t.right, 14);
  EXPECT_EQ(t.bottom, 24);
  ZelkRect r;
  // Eight columns hang off the left, so 32 - 8 = 24 remain, and 48 - 40 = 8 rows fit above the
  // bottom edge.
  EXPECT_TRUE(ClipToPicture({-8, 40, 32, 32}, 64, 48, &r));
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.width, 24);
  EXPECT_EQ(r.height, 8);
  // A rectangle that starts exactly at the right edge has no pixel inside, which counts as nothing
  // to draw.
  EXPECT_FALSE(ClipToPicture({64, 0, 16, 16}, 64, 48, &r));
}

TEST(DisplayRules, OverlayClippedAtTheScreenEdges) {
  // Off the left edge by 10 pixels: destination from 0, source from 10.
  Box src{0, 0, 320, 240}, dst{-10, 100, 310, 340};
  ASSERT_TRUE(ClipOverlay(&src, &dst, 1024, 768));
  EXPECT_EQ(dst.left, 0);
  EXPECT_EQ(src.left, 10);
  EXPECT_EQ(src.right, 320);
  // Beyond the bottom right, shown twice as large: the source is cut by half the amount.
  src = {0, 0, 320, 240}, dst = {900, 700, 1540, 1180};
  ASSERT_TRUE(ClipOverlay(&src, &dst, 1024, 768));
  EXPECT_EQ(dst.right, 1024);
  // 1024 - 900 = 124 destination columns stay visible, and at double size they need 62 source
  // columns. Likewise 768 - 700 = 68 rows need 34.
  EXPECT_EQ(src.right, 62);
  EXPECT_EQ(dst.bottom, 768);
  EXPECT_EQ(src.bottom, 34);
  src = {0, 0, 320, 240}, dst = {-400, 0, -80, 240};
  // The destination ends at -80, wholly left of the screen, so no overlay can be shown.
  EXPECT_FALSE(ClipOverlay(&src, &dst, 1024, 768));
}

TEST(DisplayRules, ClientXAlignment) {
  EXPECT_EQ(AlignClientX(13, 4), 14);
  EXPECT_EQ(AlignClientX(13, 3), 16);
  EXPECT_EQ(AlignClientX(13, 2), 16);
  EXPECT_EQ(AlignClientX(16, 2), 16);
  // Rounding goes towards larger x for negative positions too: -3 becomes -2, not -4. An aligned
  // position such as 16 stays where it is.
  EXPECT_EQ(AlignClientX(-3, 4), -2);
}

TEST(DisplayRules, ClearPatternsPerFormat) {
  // The 0xEE filling exposes any write beyond the pixels of a line: 4 YUY2 pixels take 8 bytes, so
  // byte 8 must survive.
  std::vector<uint8_t> buffer(64, 0xEE);
  ClearToBlack(buffer.data(), 16, 4, 1, YUY2);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 9),
            (std::vector<uint8_t>{0, 128, 0, 128, 0, 128, 0, 128, 0xEE}));
  ClearToBlack(buffer.data(), 16, 2, 1, UYVY);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 4),
            (std::vector<uint8_t>{128, 0, 128, 0}));
  buffer.assign(64, 0xEE);
  ClearToBlack(buffer.data(), 12, 3, 2, Rgb24);
  EXPECT_EQ(buffer[8], 0);
  // Three Rgb24 pixels fill 9 of the 12 bytes of a line. Bytes 9 to 11 are padding and stay
  // untouched, and the second line covers bytes 12 to 20.
  EXPECT_EQ(buffer[9], 0xEE);
  EXPECT_EQ(buffer[20], 0);
  EXPECT_EQ(buffer[21], 0xEE);
  // YV12 4 x 4, pitch 6: luma 16, then 2 + 2 chroma lines of pitch 3 with 2 bytes of 128.
  buffer.assign(64, 0xEE);
  ClearToBlack(buffer.data(), 6, 4, 4, YV12);
  EXPECT_EQ(buffer[0], 16);
  EXPECT_EQ(buffer[3], 16);
  EXPECT_EQ(buffer[4], 0xEE);
  for (int line = 0; line < 4; ++line) {
    EXPECT_EQ(buffer[24 + 3 * line], 128);
    EXPECT_EQ(buffer[25 + 3 * line], 128);
    EXPECT_EQ(buffer[26 + 3 * line], 0xEE);
  }
  // Luma takes 6 * 4 = 24 bytes and chroma 4 * 3 = 12, so byte 36 is the first one past the
  // picture.
  EXPECT_EQ(buffer[36], 0xEE);
}

TEST(DisplayRules, DisplayModeOptions) {
  RequestedMode m{};
  ASSERT_TRUE(ModeOfOption(208, &m));
  EXPECT_EQ(m.width, 640u);
  EXPECT_EQ(m.height, 480u);
  EXPECT_EQ(m.depthCode, 32u);
  ASSERT_TRUE(ModeOfOption(413, &m));
  EXPECT_EQ(m.width, 1280u);
  EXPECT_EQ(m.height, 1024u);
  uint32_t count = 0;
  // The depths come back as a pointer and a count, in the order they are to be tried. The code
  // found by ModeOfOption is handed on unchanged.
  const uint32_t* depths = DepthSequence(m.depthCode, &count);
  EXPECT_EQ(std::vector<uint32_t>(depths, depths + count), (std::vector<uint32_t>{16, 32, 24}));
  depths = DepthSequence(2, &count);
  EXPECT_EQ(std::vector<uint32_t>(depths, depths + count), (std::vector<uint32_t>{32, 24, 16}));
  depths = DepthSequence(3, &count);
  EXPECT_EQ(std::vector<uint32_t>(depths, depths + count), (std::vector<uint32_t>{32, 24}));
  // 708 ends like the accepted 208, so valid last digits alone are not enough. 14 and 300 are
  // refused as well.
  EXPECT_FALSE(ModeOfOption(700 + 8, &m));
  EXPECT_FALSE(ModeOfOption(14, &m));
  EXPECT_FALSE(ModeOfOption(300, &m));
}

TEST(DisplayRules, StyleNames) {
  EXPECT_STREQ(DisplayStyleName(0), "(Automatic)");
  EXPECT_STREQ(DisplayStyleName(2), "DIB Section");
  EXPECT_STREQ(DisplayStyleName(7), "DirectDraw YUY2 off-screen surface");
  EXPECT_STREQ(DisplayStyleName(10), "DirectDraw RGB off-screen system surface");
  // A number past the last style gives an empty string, not null: EXPECT_STREQ tells the two
  // apart.
  EXPECT_STREQ(DisplayStyleName(11), "");
}

}  // namespace
}  // namespace zelk::display
