// zelkdec's picture files: one numbered PNG or PPM per frame, converted as the library converts
// the frame into Xrgb32 at the displayed size.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "decode/frame/doframe_fixture.h"
#include "tests/decode/convert/convertframe_movie.h"
#include "tools/tool_fixture.h"

namespace zelk {
namespace {

namespace fs = std::filesystem;
using test::PictureMovieRecipe;
using test::ReadFile;

uint32_t BigEndian32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 |
         uint32_t(uint8_t(s[at + 2])) << 8 | uint8_t(s[at + 3]);
}

// Every frame of the movie as R, G, B bytes, through the library in this process.
std::vector<std::string> ExpectedFrames(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> frames;
  HZELK h = ZelkOpenMovie(bytes.data(), ZELK_OPEN_FROM_MEMORY);
  EXPECT_TRUE(h) << ZelkGetError();
  if (!h) return frames;
  test::StartDecodeThreads();
  std::vector<uint8_t> xrgb(size_t(h->width) * h->height * 4);
  for (uint32_t k = 0; k < h->frameCount; ++k) {
    EXPECT_EQ(ZelkDecodeFrameAsync(h, 0, 0), 1);
    ZelkDecodeFrameWait(h);
    ZelkConvertFrame(h, xrgb.data(), int32_t(h->width * 4), h->height, h->width, h->height,
                     Xrgb32 | ConvertAll);
    std::string rgb;
    for (size_t i = 0; i < xrgb.size(); i += 4)
      rgb += {char(xrgb[i + 2]), char(xrgb[i + 1]), char(xrgb[i])};
    frames.push_back(rgb);
    ZelkAdvanceFrame(h);
  }
  ZelkCloseMovie(h);
  return frames;
}

class ZelkdecPngTest : public test::ToolFixture {
 protected:
  ZelkdecPngTest() : ToolFixture({"zelkdec"}) {}
  size_t FilesStartingWith(const std::string& prefix) const {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir_))
      n += e.path().filename().string().rfind(prefix, 0) == 0;
    return n;
  }
};

// The PPM pictures equal the library's full conversion of every frame, with both thread counts.
// The tool's conversions use the change map, so a block it missed shows as a wrong pixel.
TEST_F(ZelkdecPngTest, PpmFilesHoldEveryConvertedFrame) {
  const uint32_t frames = 8;
  const std::vector<uint8_t> bytes = test::MakeClusteredMovie(50, 34, frames);
  Write("m.zlk", bytes);
  const std::vector<std::string> expected = ExpectedFrames(bytes);
  ASSERT_EQ(expected.size(), frames);
  for (const char* threads : {"1", "2"}) {
    ASSERT_EQ(
        Exec(Path("m.zlk") + " --threads " + threads + " --ppm " + Path("f_%03d.ppm")).exitCode, 0)
        << ReadFile(Path("stderr"));
    EXPECT_EQ(FilesStartingWith("f_"), frames);
    for (uint32_t k = 1; k <= frames; ++k) {
      char name[16];
      std::snprintf(name, sizeof name, "f_%03u.ppm", k);
      const std::string ppm = ReadFile(Path(name));
      const std::string header = "P6\n50 34\n255\n";
      ASSERT_EQ(ppm.substr(0, header.size()), header) << name;
      EXPECT_EQ(ppm.substr(header.size()), expected[k - 1]) << name;
    }
  }
}

TEST_F(ZelkdecPngTest, PngFilesHaveThePicturesSize) {
  PictureMovieRecipe r;
  r.width = 40;
  r.height = 22;
  r.frames = 3;
  const std::vector<uint8_t> bytes = test::MakePictureMovie(r);
  Write("m.zlk", bytes);
  ASSERT_EQ(Exec(Path("m.zlk") + " --frames 2 --png " + Path("OUT_%05d%%.png")).exitCode, 0)
      << ReadFile(Path("stderr"));
  EXPECT_EQ(FilesStartingWith("OUT_"), 2u);
  for (const char* name : {"OUT_00001%.png", "OUT_00002%.png"}) {
    const std::string png = ReadFile(Path(name));
    ASSERT_GE(png.size(), 33u) << name;
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << name;
    EXPECT_EQ(png.substr(12, 4), "IHDR") << name;
    EXPECT_EQ(BigEndian32(png, 16), 40u) << name;
    EXPECT_EQ(BigEndian32(png, 20), 22u) << name;
    EXPECT_EQ(png[24], 8) << name;  // bits per channel
    EXPECT_EQ(png[25], 2) << name;  // RGB
  }
}

// A movie with alpha gives RGBA pictures.
TEST_F(ZelkdecPngTest, AlphaMoviesGiveRgbaPng) {
  PictureMovieRecipe r;
  r.alpha = true;
  r.frames = 1;
  Write("m.zlk", test::MakePictureMovie(r));
  ASSERT_EQ(Exec(Path("m.zlk") + " --png " + Path("a_%d.png")).exitCode, 0)
      << ReadFile(Path("stderr"));
  const std::string png = ReadFile(Path("a_1.png"));
  ASSERT_GE(png.size(), 33u);
  EXPECT_EQ(png[24], 8);  // bits per channel
  EXPECT_EQ(png[25], 6);  // RGBA
}

TEST_F(ZelkdecPngTest, PatternsNeedOneNumberField) {
  for (const char* pattern : {"out.png", "out_%d_%d.png", "out_%s.png", "out_%x.png", "o_%5"})
    EXPECT_EQ(Exec("m.zlk --png '" + Path(pattern) + "'").exitCode, 2) << pattern;
  EXPECT_EQ(Exec("m.zlk --ppm").exitCode, 2);
  // A directory that does not exist: the first write fails and says so.
  PictureMovieRecipe r;
  const std::vector<uint8_t> bytes = test::MakePictureMovie(r);
  Write("m.zlk", bytes);
  EXPECT_EQ(Exec(Path("m.zlk") + " --ppm " + Path("none/f_%d.ppm")).exitCode, 1);
  EXPECT_NE(ReadFile(Path("stderr")).find("f_1.ppm: No such file or directory"), std::string::npos)
      << ReadFile(Path("stderr"));
}

}  // namespace
}  // namespace zelk
