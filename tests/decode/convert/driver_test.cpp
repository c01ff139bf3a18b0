// The conversion drivers: the source rectangle, bottom-up buffers, show-alpha and grey input,
// changed-block conversion, dither parity from call to call, and the gate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/decode/convert/convert_fixture.h"

namespace zelk::testing {
namespace {

TEST(ConvertRect, ScalesByTheDisplayedSizeAndClampsToThePicture) {
  struct Case {
    uint32_t width, height, displayW, displayH, fileW, fileH, wantW, wantH;
  };
  const Case cases[] = {
      {2000, 2000, 640, 480, 640, 480, 640, 480},  // larger than the picture
      {1280, 480, 1280, 480, 640, 480, 640, 480},  // width doubled: the displayed width
      {640, 960, 640, 960, 640, 480, 640, 480},    // height doubled
      {101, 7, 640, 480, 640, 480, 101, 7},
      {0xFFFFFFFFu, 3, 0x7FFF, 480, 0x7FFF, 480, 0x7FFF, 3},  // needs the 64-bit product
      {640, 480, 0, 480, 640, 480, 0, 0},
  };
  for (const Case& c : cases) {
    const SourceSize s = SourceRect(c.width, c.height, c.displayW, c.displayH, c.fileW, c.fileH);
    EXPECT_EQ(s.width, c.wantW);
    EXPECT_EQ(s.height, c.wantH);
  }
}

TEST(ConvertDriver, NegativePitchWritesTheTopLineAtTheBufferEnd) {
  for (uint32_t format : {Rgb24, Xrgb32, Rgb565, YUY2}) {
    Picture pic(21, 6);
    pic.Randomise(format);
    Target up = MakeTarget(21, 6, format), down = MakeTarget(21, 6, format);
    ConvertState s = FreshState(BestVectorForm(NuvCpuFeatures()));
    Convert(s, pic, up, {.flags = format | Mode(1)});
    Convert(s, pic, down, {.flags = format | Mode(1), .negativePitch = true});
    for (uint32_t line = 0; line < up.lines; ++line) {
      const uint8_t* a = up.bytes.data() + size_t(line) * up.pitch;
      const uint8_t* b = down.bytes.data() + size_t(down.lines - 1 - line) * down.pitch;
      ASSERT_TRUE(std::equal(a, a + up.pitch, b)) << format << " line " << line;
    }
  }
}

TEST(ConvertDriver, ShowAlphaUsesTheAlphaPlaneAsBrightness) {
  Picture pic(19, 4, true);
  pic.Randomise(5);
  Picture swapped = pic;
  std::swap(swapped.luma, swapped.alpha);
  for (uint32_t format : {Argb32, Rgb565, YUY2, YV12}) {
    ConvertState s = FreshState(BestVectorForm(NuvCpuFeatures()));
    Target shown = MakeTarget(19, 4, format), want = MakeTarget(19, 4, format);
    Convert(s, pic, shown, {.flags = format | ConvertShowAlpha});
    Convert(s, swapped, want, {.flags = format});
    EXPECT_EQ(shown.bytes, want.bytes) << format;
  }
  // Without an alpha plane the flag changes nothing.
  Picture plain(19, 4);
  plain.Randomise(5);
  ConvertState s = FreshState(BestVectorForm(NuvCpuFeatures()));
  Target a = MakeTarget(19, 4, Xrgb32), b = MakeTarget(19, 4, Xrgb32);
  Convert(s, plain, a, {.flags = Xrgb32 | ConvertShowAlpha});
  Convert(s, plain, b, {.flags = Xrgb32});
  EXPECT_EQ(a.bytes, b.bytes);
}

TEST(ConvertDriver, GreyReadsNoChromaAndEqualsMidGreyChroma) {
  for (uint32_t features : {kWithMmx, kNoMmx}) {
    for (uint32_t format = 0; format < 16; ++format) {
      for (uint32_t mode : {0u, 4u}) {
        SCOPED_TRACE(::testing::Message() << "format " << format << " mode " << mode);
        Picture grey(301, 3), mid(301, 3);
        grey.Randomise(format);
        mid.luma = grey.luma;
        std::fill(mid.chromaU.begin(), mid.chromaU.end(), 128);
        std::fill(mid.chromaV.begin(), mid.chromaV.end(), 128);
        grey.chromaU.clear();
        grey.chromaV.clear();  // absent: any read would crash under the sanitizers
        ConvertState s = FreshState(BestVectorForm(NuvCpuFeatures()));
        Target a = MakeTarget(301, 3, format), b = MakeTarget(301, 3, format);
        const uint32_t flags = format | Mode(mode);
        Convert(s, grey, a, {.flags = flags | ConvertGrey, .features = features});
        ConvertState s2 = FreshState(BestVectorForm(NuvCpuFeatures()));
        Convert(s2, mid, b, {.flags = flags, .features = features});
        ASSERT_EQ(a.bytes, b.bytes);
      }
    }
  }
}

TEST(ConvertDriver, SwapChromaExchangesThePlanes) {
  Picture pic(18, 4);
  pic.Randomise(11);
  Picture swapped = pic;
  std::swap(swapped.chromaU, swapped.chromaV);
  ConvertState s = FreshState(BestVectorForm(NuvCpuFeatures()));
  Target a = MakeTarget(18, 4, Xrgb32), b = MakeTarget(18, 4, Xrgb32);
  Convert(s, pic, a, {.flags = Xrgb32 | ConvertSwapChroma});
  Convert(s, swapped, b, {.flags = Xrgb32});
  EXPECT_EQ(a.bytes, b.bytes);
}

// A map of the picture's 16x16 blocks with every other block marked, or the opposite ones.
std::vector<uint8_t> Checkerboard(uint32_t width, uint32_t height, uint32_t stride, bool odd) {
  std::vector<uint8_t> map(size_t(stride) * ((height + 15) / 16) + 1, 0);
  for (uint32_t by = 0; by < (height + 15) / 16; ++by) {
    for (uint32_t bx = 0; bx < (width + 15) / 16; ++bx) {
      // Runs of two marked blocks, so that stretches longer than one block occur.
      map[by * stride + bx] = uint8_t(((bx / 2 + by) & 1) == (odd ? 1u : 0u));
    }
  }
  return map;
}

// The scalar variant, and the vector variant in each form this processor runs.
std::vector<std::pair<uint32_t, VectorForm>> FeatureAndFormPairs() {
  std::vector<std::pair<uint32_t, VectorForm>> pairs = {{kNoMmx, VectorForm::kPortable}};
  for (VectorForm form : AvailableForms()) pairs.push_back({kWithMmx, form});
  return pairs;
}

TEST(ConvertChanged, MarkedBlocksEqualTheFullConversionAndNothingElseIsWritten) {
  const uint32_t width = 75, height = 37, stride = 7;
  Picture pic(width, height, true);
  pic.Randomise(21);
  const std::vector<uint8_t> even = Checkerboard(width, height, stride, false);
  const std::vector<uint8_t> odd = Checkerboard(width, height, stride, true);
  for (const auto& [features, form] : FeatureAndFormPairs()) {
    for (uint32_t format = 0; format < 16; ++format) {
      for (uint32_t mode = 0; mode < 8; ++mode) {
        SCOPED_TRACE(::testing::Message() << "format " << format << " mode " << mode << " features "
                                          << features << " form " << int(form));
        const uint32_t flags = format | Mode(mode);
        Target full = MakeTarget(width, height, format);
        ConvertState s = FreshState(form);
        Convert(s, pic, full, {.flags = flags, .features = features});
        // Half of the blocks: each byte is untouched or the full conversion's.
        Target part = MakeTarget(width, height, format);
        s = FreshState(form);
        Convert(s, pic, part,
                {.flags = flags, .features = features, .map = even.data(), .blockStride = stride});
        size_t written = 0;
        for (size_t i = 0; i < part.bytes.size(); ++i) {
          if (part.bytes[i] == 0xEE) continue;
          ++written;
          ASSERT_EQ(part.bytes[i], full.bytes[i]) << "byte " << i;
        }
        EXPECT_GT(written, 0u);
        // The other half completes it.
        s = FreshState(form);
        Convert(s, pic, part,
                {.flags = flags, .features = features, .map = odd.data(), .blockStride = stride});
        ASSERT_EQ(part.bytes, full.bytes);
      }
    }
  }
}

// A row of one-block runs wider than the driver gathers at once: the runs past the first lot
// are converted too, where the full conversion puts them.
TEST(ConvertChanged, RowsWithManyRunsConvertEveryMarkedBlock) {
  const uint32_t width = 16 * 301 + 5, height = 18, stride = (width + 15) / 16;
  Picture pic(width, height, true);
  pic.Randomise(5);
  std::vector<uint8_t> even(stride * 2, 0), odd(stride * 2, 0);
  for (uint32_t b = 0; b < even.size(); ++b) (b % 2 ? odd : even)[b] = 1;
  for (uint32_t format = 0; format < 16; ++format) {
    SCOPED_TRACE(::testing::Message() << "format " << format);
    Target full = MakeTarget(width, height, format);
    ConvertState s = FreshState(BestVectorForm(NuvCpuFeatures()));
    Convert(s, pic, full, {.flags = format, .features = kWithMmx});
    Target part = MakeTarget(width, height, format);
    for (const auto* map : {&even, &odd}) {
      s = FreshState(BestVectorForm(NuvCpuFeatures()));
      Convert(s, pic, part,
              {.flags = format, .features = kWithMmx, .map = map->data(), .blockStride = stride});
    }
    ASSERT_EQ(part.bytes, full.bytes);
  }
}

TEST(ConvertChanged, AnUnchangedFrameWritesNothingAndConvertAllIgnoresTheMap) {
  Picture pic(40, 20);
  pic.Randomise(2);
  const std::vector<uint8_t> none(3 * 2 + 1, 0);
  for (uint32_t format = 0; format < 16; ++format) {
    Target t = MakeTarget(40, 20, format);
    ConvertState s = FreshState(BestVectorForm(NuvCpuFeatures()));
    Convert(s, pic, t, {.flags = format, .map = none.data(), .blockStride = 3});
    EXPECT_TRUE(std::all_of(t.bytes.begin(), t.bytes.end(), [](uint8_t b) { return b == 0xEE; }))
        << format;
    Target all = MakeTarget(40, 20, format), full = MakeTarget(40, 20, format);
    Convert(s, pic, all, {.flags = format | ConvertAll, .map = none.data(), .blockStride = 3});
    Convert(s, pic, full, {.flags = format});
    EXPECT_EQ(all.bytes, full.bytes) << format;
  }
}

TEST(ConvertChanged, ModeSixFollowsSourceRowsInTheMap) {
  // Only block row 1 (source rows 16 to 31) changed: in mode 6 those are converted rows 8 to 15,
  // destination lines 16, 18, ..., 30.
  const uint32_t width = 16, height = 48;
  Picture pic(width, height);
  pic.Randomise(4);
  const std::vector<uint8_t> map = {0, 1, 0, 0};
  Target t = MakeTarget(width, height, Xrgb32);
  ConvertState s = FreshState(BestVectorForm(NuvCpuFeatures()));
  Convert(s, pic, t, {.flags = Xrgb32 | Mode(6), .map = map.data(), .blockStride = 1});
  for (uint32_t line = 0; line < height; ++line) {
    const bool written = line % 2 == 0 && line >= 16 && line < 32;
    EXPECT_EQ(PixelAt(t, Xrgb32, line, 0) != 0xEEEEEEEEu, written) << line;
  }
}

TEST(ConvertDither, VectorCallsStartEvenScalarRgbCallsKeepTheParity) {
  Picture pic(16, 3);
  pic.Fill(133, 128, 128);  // a grey whose 565 pixel changes with the dither row in both variants
  for (uint32_t features : {kWithMmx, kNoMmx}) {
    ConvertState s = FreshState(BestVectorForm(NuvCpuFeatures()));
    Target first = MakeTarget(16, 3, Rgb565), second = MakeTarget(16, 3, Rgb565);
    Convert(s, pic, first, {.flags = Rgb565, .features = features});
    Convert(s, pic, second, {.flags = Rgb565, .features = features});
    // Three rows leave the words exchanged once more than they started.
    const uint32_t shift = features == kWithMmx ? 0 : 1;
    for (uint32_t line = 0; line < 2; ++line) {
      for (uint32_t x = 0; x < 2; ++x) {
        EXPECT_EQ(PixelAt(second, Rgb565, line, x), PixelAt(first, Rgb565, (line + shift) % 2, x))
            << features << " line " << line;
      }
    }
    EXPECT_NE(PixelAt(first, Rgb565, 0, 0), PixelAt(first, Rgb565, 1, 0));
  }
}

struct GateLog {
  ConvertGateResult answer;
  const uint8_t* map;
  uint32_t calls = 0;
  uint32_t flags = 0;
};

ConvertGateResult Decide(void* context, uint32_t flags, const uint8_t** map) {
  auto* log = static_cast<GateLog*>(context);
  ++log->calls;
  log->flags = flags;
  *map = log->map;
  return log->answer;
}

TEST(ConvertGate, SkipWritesNothingLateConvertsAndTheGateChoosesTheMap) {
  Picture pic(32, 16, false);
  pic.Randomise(8);
  const std::vector<uint8_t> left = {1, 0, 0};
  struct Case {
    ConvertGateResult answer;
    const uint8_t* map;
    int32_t result;
    bool leftWritten, rightWritten;
  };
  const Case cases[] = {
      {kGateSkip, nullptr, 1, false, false},
      {kGateConvertLate, nullptr, 1, true, true},
      {kGateConvert, left.data(), 0, true, false},
  };
  for (const Case& c : cases) {
    GateLog log{c.answer, c.map};
    const ConvertGate gate{Decide, &log};
    Target t = MakeTarget(32, 16, Xrgb32);
    ConvertState s = FreshState(BestVectorForm(NuvCpuFeatures()));
    EXPECT_EQ(Convert(s, pic, t, {.flags = Xrgb32 | ConvertShowAlpha, .blockStride = 2}, &gate),
              c.result);
    EXPECT_EQ(log.calls, 1u);
    EXPECT_EQ(log.flags, uint32_t(Xrgb32));  // show-alpha dropped: the frame has no alpha plane
    EXPECT_EQ(PixelAt(t, Xrgb32, 0, 0) != 0xEEEEEEEEu, c.leftWritten);
    EXPECT_EQ(PixelAt(t, Xrgb32, 0, 16) != 0xEEEEEEEEu, c.rightWritten);
  }
}

}  // namespace
}  // namespace zelk::testing
