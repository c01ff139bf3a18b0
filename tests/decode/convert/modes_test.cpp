// Scaling modes and packed/planar YUV layouts: every mode against the unscaled conversion, and
// the YUV formats against the samples they rearrange.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/decode/convert/convert_fixture.h"

namespace zelk::testing {
namespace {

// Line `line` of the target, `bytes` long.
std::vector<uint8_t> Line(const Target& t, uint32_t line, size_t bytes) {
  const uint8_t* p = t.bytes.data() + size_t(line) * t.pitch;
  return {p, p + bytes};
}

// Repeats each pixel as a unit of pixelBytes, not each byte: with 2-byte pixels, a b c d becomes a
// b a b c d c d. The line's length must be a multiple of pixelBytes, or the last insert would read
// past its end.
std::vector<uint8_t> Doubled(const std::vector<uint8_t>& line, uint32_t pixelBytes) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < line.size(); i += pixelBytes) {
    for (int k = 0; k < 2; ++k)
      out.insert(out.end(), line.begin() + i, line.begin() + i + pixelBytes);
  }
  return out;
}

// Rows 0, 2, 4, ... of the picture, with chroma rows 0, 2, 4, ...: what mode 6 shows.
Picture EvenField(Picture& pic) {
  // Rounding up keeps the last even row of an odd height: 5 rows give field rows 0, 1, 2 from
  // picture rows 0, 2, 4.
  Picture field(pic.width, (pic.height + 1) / 2, !pic.alpha.empty());
  for (uint32_t y = 0; y < field.height; ++y) {
    for (uint32_t x = 0; x < pic.width; ++x) {
      field.Y(x, y) = pic.Y(x, 2 * y);
      if (!pic.alpha.empty()) field.A(x, y) = pic.A(x, 2 * y);
      // Two field rows share one chroma row, so the source row moves in steps of four: y = 0, 1
      // reads rows 0, 1 (chroma row 0) and y = 2, 3 reads rows 4, 5 (chroma row 2). Plain 2 * y
      // would take y = 1 to row 2, which belongs to chroma row 1.
      field.U(x, y) = pic.U(x, 2 * (y & ~1u) + (y & 1));
      field.V(x, y) = pic.V(x, 2 * (y & ~1u) + (y & 1));
    }
  }
  return field;
}

// Mode 0 output of the same format and features serves as the reference, so this checks where the
// lines and pixels land, not whether their colours are right.
TEST(ConvertModes, EveryModeRearrangesTheUnscaledLines) {
  const uint32_t h = 5;
  for (uint32_t features : {kWithMmx, kNoMmx}) {
    for (uint32_t format : {Pal332, Rgb24, Xrgb32, Argb32, Rgb565, Argb1555}) {
      for (uint32_t width : {23u, 555u}) {
        Picture pic(width, h, true);
        pic.Randomise(width + format);
        const uint32_t bpp = BytesPerPixel(format);
        const size_t lineBytes = size_t(width) * bpp;
        // Each call gets a new target and state, so nothing from one mode can carry over into the
        // next.
        const auto convert = [&](Picture& p, uint32_t mode) {
          Target t = MakeTarget(width, h, format);
          ConvertState s = FreshState(BestVectorForm(NuvCpuFeatures()));
          Convert(s, p, t, {.flags = format | Mode(mode), .features = features});
          return t;
        };
        const Target plain = convert(pic, 0);
        Picture field = EvenField(pic);
        const Target fieldPlain = convert(field, 0);
        for (uint32_t mode = 1; mode < 8; ++mode) {
          SCOPED_TRACE(::testing::Message() << "format " << format << " width " << width << " mode "
                                            << mode << " features " << features);
          const Target t = convert(pic, mode);
          const bool wide = ScaleDoublesWidth(mode);
          // All 2 * h lines are checked in every mode, so lines that a mode leaves alone are
          // covered too. This needs a target with room for twice the rows and twice the width.
          for (uint32_t line = 0; line < 2 * h; ++line) {
            // The unscaled line that this destination line shows, or none.
            const Target* from = &plain;
            uint32_t r = line;
            if (ScaleRepeatsLines(mode)) {
              r = line / 2;
            } else if (ScaleSpreadsLines(mode) || mode == 6) {
              from = line % 2 ? nullptr : mode == 6 ? &fieldPlain : &plain;
              r = line / 2;
            }
            if (r >= (mode == 6 ? field.height : h)) from = nullptr;
            std::vector<uint8_t> want =
                from ? Line(*from, r, lineBytes) : std::vector<uint8_t>(lineBytes, 0xEE);
            if (wide) want = Doubled(want, bpp);
            ASSERT_EQ(Line(t, line, want.size()), want) << "line " << line;
          }
        }
      }
    }
  }
}

TEST(ConvertModes, PackedYuvPairsAndLonePixels) {
  // The pair example: x = 0..3.
  Picture pic(4, 2);
  const uint8_t y[4] = {10, 20, 30, 40};
  for (uint32_t x = 0; x < 4; ++x) pic.Y(x, 0) = y[x];
  pic.U(0, 0) = 100, pic.U(2, 0) = 101, pic.V(0, 0) = 200, pic.V(2, 0) = 201;
  for (uint32_t features : {kWithMmx, kNoMmx}) {
    Target t = MakeTarget(4, 2, YUY2);
    ConvertState s = FreshState(BestVectorForm(NuvCpuFeatures()));
    Convert(s, pic, t, {.flags = YUY2, .features = features});
    EXPECT_EQ(Line(t, 0, 8), (std::vector<uint8_t>{10, 100, 20, 200, 30, 101, 40, 201}));
    Convert(s, pic, t, {.flags = UYVY, .features = features});
    EXPECT_EQ(Line(t, 0, 8), (std::vector<uint8_t>{100, 10, 200, 20, 101, 30, 201, 40}));
  }
}

TEST(ConvertModes, PackedYuvFromAnOddColumnStartsWithItsLonePixel) {
  // Samples of columns 0..3: Y 10, 20, 30, 40; chroma pairs U 100, 101 and V 200, 201.
  const uint8_t luma[4] = {10, 20, 30, 40}, u[2] = {100, 101}, v[2] = {200, 201};
  for (uint32_t features : {kWithMmx, kNoMmx}) {
    ConvertState s = FreshState(BestVectorForm(NuvCpuFeatures()));
    s.features = features;
    SelectKernel(s, YUY2, false);
    uint8_t out[8] = {};
    ConvertCursor c{};
    c.state = &s;
    c.dest = out;
    // Luma starts at column 1 but chroma still at pair 0, because column 1 is the second half of
    // that pair. That is why the first pixel comes out as 20 with V 200.
    c.luma = luma + 1;
    c.alpha = luma + 1;
    c.chromaU = u;
    c.chromaV = v;
    EXPECT_EQ(s.kernel.baseKernel(&c, 3, 1), 0u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6),
              (std::vector<uint8_t>{20, 200, 30, 101, 40, 201}));
    // Finishing pair 0 and using pair 1 moves chroma by two, although only three pixels were
    // converted; they take 3 * 2 = 6 bytes.
    EXPECT_EQ(c.chromaU, u + 2);
    EXPECT_EQ(c.dest, out + 6);
  }
}

// Expected YUY2 or UYVY line r of pic: pairs Y0 U Y1 V, a lone last pixel Y U; widening gives
// Y0 U Y0 V, Y1 U Y1 V and repeats a lone pixel.
std::vector<uint8_t> PackedLine(Picture& pic, uint32_t r, bool uyvy, bool wide) {
  std::vector<uint8_t> out;
  const auto put = [&](uint8_t luma, uint8_t chroma) {
    out.push_back(uyvy ? chroma : luma);
    out.push_back(uyvy ? luma : chroma);
  };
  for (uint32_t x = 0; x < pic.width; x += 2) {
    const uint8_t u = pic.U(x, r), v = pic.V(x, r);
    // For width 3 the row ends in Y2 U2 with no V: 6 bytes in all, or 12 when widened, where the
    // repeated pixel carries U both times.
    if (x + 1 == pic.width) {
      put(pic.Y(x, r), u);
      if (wide) put(pic.Y(x, r), u);
    } else if (wide) {
      put(pic.Y(x, r), u);
      put(pic.Y(x, r), v);
      put(pic.Y(x + 1, r), u);
      put(pic.Y(x + 1, r), v);
    } else {
      put(pic.Y(x, r), u);
      put(pic.Y(x + 1, r), v);
    }
  }
  return out;
}

TEST(ConvertModes, PackedYuvRowsFollowTheirSamplesInEveryWidth) {
  for (uint32_t features : {kWithMmx, kNoMmx}) {
    for (uint32_t width : {1u, 3u, 8u, 23u, 300u}) {
      Picture pic(width, 3);
      pic.Randomise(width);
      for (uint32_t format : {YUY2, UYVY}) {
        for (uint32_t mode : {0u, 3u}) {
          SCOPED_TRACE(::testing::Message()
                       << "width " << width << " format " << format << " mode " << mode);
          Target t = MakeTarget(width, 3, format);
          ConvertState s = FreshState(BestVectorForm(NuvCpuFeatures()));
          Convert(s, pic, t, {.flags = format | Mode(mode), .features = features});
          for (uint32_t r = 0; r < 3; ++r) {
            const std::vector<uint8_t> want = PackedLine(pic, r, format == UYVY, mode == 3);
            ASSERT_EQ(Line(t, r, want.size()), want) << "row " << r;
          }
        }
      }
    }
  }
}

// YV12 output of pic in a mode without interlacing: luma lines, then V and U planes whose
// lines are half as long.
void ExpectPlanar(const Target& t, Picture& pic, uint32_t mode, bool bottomUp) {
  const uint32_t lines = ScaleRepeatsLines(mode) ? 2 : 1, copies = ScaleDoublesWidth(mode) ? 2 : 1;
  const size_t p = size_t(t.pitch), cp = p / 2;
  const uint8_t* low = t.bytes.data();
  const auto lumaLine = [&](uint32_t l) { return low + (bottomUp ? (t.lines - 1 - l) : l) * p; };
  const uint8_t* vBase = low + p * t.lines;
  const uint8_t* uBase = vBase + (t.lines / 2) * cp;
  const auto chromaLine = [&](const uint8_t* base, uint32_t l) {
    return base + (bottomUp ? (t.lines / 2 - 1 - l) : l) * cp;
  };
  for (uint32_t r = 0; r < pic.height; ++r) {
    for (uint32_t j = 0; j < lines; ++j) {
      const uint8_t* line = lumaLine(r * lines + j);
      for (uint32_t x = 0; x < pic.width * copies; ++x) {
        ASSERT_EQ(line[x], pic.Y(x / copies, r)) << r << "," << x;
      }
    }
  }
  const uint32_t chromaWidth = (pic.width + 1) / 2, chromaRows = (pic.height + 1) / 2;
  for (uint32_t k = 0; k < chromaRows; ++k) {
    // Chroma lines beyond the planes' height are dropped.
    for (uint32_t j = 0; j < lines && k * lines + j < t.lines / 2; ++j) {
      const uint8_t* v = chromaLine(vBase, k * lines + j);
      const uint8_t* u = chromaLine(uBase, k * lines + j);
      for (uint32_t c = 0; c < chromaWidth * copies; ++c) {
        ASSERT_EQ(v[c], pic.V(2 * (c / copies), 2 * k)) << k << "," << c;
        ASSERT_EQ(u[c], pic.U(2 * (c / copies), 2 * k)) << k << "," << c;
      }
      // The byte after the last sample keeps the marker, which needs chroma lines shorter than
      // their pitch.
      ASSERT_EQ(v[chromaWidth * copies], 0xEE);
    }
  }
}

TEST(ConvertModes, Yv12PlanesInEveryMode) {
  for (bool bottomUp : {false, true}) {
    for (uint32_t mode : {0u, 1u, 3u, 4u}) {
      for (uint32_t width : {4u, 23u}) {
        SCOPED_TRACE(::testing::Message()
                     << "mode " << mode << " width " << width << " bottom-up " << bottomUp);
        Picture pic(width, 7);
        pic.Randomise(mode + width);
        Target t = MakeTarget(width, 7, YV12);
        // Exactly the luma area and two chroma planes, so that any stray write shows in the
        // guard bytes around it.
        const size_t used = size_t(t.pitch) * t.lines + 2 * (t.lines / 2) * size_t(t.pitch / 2);
        std::vector<uint8_t> guarded(used + 64, 0xEE);
        ConvertState s = FreshState();
        const PlaneSet planes = pic.Planes();
        // For bottom-up only the sign of the pitch changes; the destination pointer stays at the
        // lowest byte of the area.
        ConvertFrameInput in{&planes,
                             false,
                             {width, 7},
                             guarded.data() + 32,
                             bottomUp ? -t.pitch : t.pitch,
                             t.lines,
                             uint32_t(YV12) | Mode(mode),
                             nullptr,
                             0,
                             kWithMmx};
        ConvertPicture(s, in, nullptr);
        for (size_t i = 0; i < 32; ++i) {
          ASSERT_EQ(guarded[i], 0xEE);
          ASSERT_EQ(guarded[32 + used + i], 0xEE);
        }
        // The conversion wrote into the guarded buffer, so its bytes go back into t, whose pitch
        // and line count ExpectPlanar reads.
        std::memcpy(t.bytes.data(), guarded.data() + 32, used);
        ExpectPlanar(t, pic, mode, bottomUp);
      }
    }
  }
}

TEST(ConvertModes, Yv12FourByFourWritesTwoChromaRows) {
  Picture pic(4, 4);
  pic.Randomise(3);
  Target t = MakeTarget(4, 4, YV12);
  ConvertState s = FreshState();
  Convert(s, pic, t, {.flags = YV12});
  size_t written = 0;
  for (uint8_t b : t.bytes) written += b != 0xEE;
  // Random samples may equal the marker; count the bytes that differ from it in the oracle.
  size_t expected = 0;
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < 4; ++x) expected += pic.Y(x, y) != 0xEE;
  }
  for (uint32_t k = 0; k < 2; ++k) {
    for (uint32_t c = 0; c < 2; ++c) {
      expected += pic.V(2 * c, 2 * k) != 0xEE;
      expected += pic.U(2 * c, 2 * k) != 0xEE;
    }
  }
  // At most 16 luma and 4 + 4 chroma bytes can differ from the marker. A larger count means writes
  // outside the planes' samples; ExpectPlanar then checks the positions.
  EXPECT_EQ(written, expected);
  ExpectPlanar(t, pic, 0, false);
}

}  // namespace
}  // namespace zelk::testing
