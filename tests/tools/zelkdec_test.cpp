// zelkdec on movies made by our own writers: the pictures it writes against the pictures the
// movie's blocks paint, its other outputs, and its answers to damaged input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "decode/frame/doframe_movies.h"
#include "tools/tool_fixture.h"

namespace zelk {
namespace {

using test::PictureMovieRecipe;
using test::ReadFile;
using test::ToolRun;

// The visible plane that frame k of a recipe without raw blocks shows: each block keeps the
// colour of the last frame that painted it.
std::string ExpectedPlane(const PictureMovieRecipe& r, uint32_t plane, uint32_t k, uint32_t w,
                          uint32_t h, uint32_t blockShift) {
  std::string out(size_t(w) * h, '\0');
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t bx = x >> blockShift, by = y >> blockShift;
      uint32_t j = k;
      while (!(j % r.keyEvery == 0 || (bx + by + j) % 3 != 0)) --j;
      out[size_t(y) * w + x] = char(test::BlockColour(plane, j, bx, by));
    }
  }
  return out;
}

class ZelkdecTest : public test::ToolFixture {
 protected:
  ZelkdecTest() : ToolFixture({"zelkdec"}) {}
};

// Y, U and V as the picture shows them, for both chroma orders, with one thread and two.
TEST_F(ZelkdecTest, WritesThePicturesTheMovieShows) {
  struct Case {
    char version;
    uint32_t uPlane, vPlane;  // the recipe's plane whose colours U and V carry
    const char* threads;
    uint32_t frames;  // 1: a single picture set, decoded in place
  } cases[] = {{'i', 2, 1, "2", 5},
               {'i', 2, 1, "1", 5},
               {'g', 1, 2, "2", 5},
               {'h', 2, 1, "2", 5},
               {'i', 2, 1, "2", 1}};
  for (const Case& c : cases) {
    PictureMovieRecipe r;
    r.version = c.version;
    r.width = 50;
    r.height = 34;
    r.frames = c.frames;
    const std::string movie = Write("m.zlk", test::MakePictureMovie(r));
    const ToolRun run = Exec(movie + " --y4m " + Path("out.y4m") + " --threads " + c.threads);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string y4m = ReadFile(Path("out.y4m"));
    const std::string header = "YUV4MPEG2 W50 H34 F25:1 Ip A0:0 C420jpeg\n";
    ASSERT_EQ(y4m.substr(0, header.size()), header);
    size_t at = header.size();
    for (uint32_t k = 0; k < r.frames; ++k) {
      ASSERT_EQ(y4m.substr(at, 6), "FRAME\n") << k;
      at += 6;
      const std::string y = ExpectedPlane(r, 0, k, 50, 34, 3);
      const std::string u = ExpectedPlane(r, c.uPlane, k, 25, 17, 3);
      const std::string v = ExpectedPlane(r, c.vPlane, k, 25, 17, 3);
      EXPECT_EQ(y4m.substr(at, y.size()), y) << c.version << " frame " << k;
      at += y.size();
      EXPECT_EQ(y4m.substr(at, u.size()), u) << c.version << " frame " << k;
      at += u.size();
      EXPECT_EQ(y4m.substr(at, v.size()), v) << c.version << " frame " << k;
      at += v.size();
    }
    EXPECT_EQ(at, y4m.size());
  }
}

TEST_F(ZelkdecTest, AlphaPercentFramesAndGrey) {
  PictureMovieRecipe r;
  r.alpha = true;
  r.grey = true;
  r.tracks = 2;
  r.width = 24;
  r.height = 16;
  r.frames = 6;
  const std::string movie = Write("m.zlk", test::MakePictureMovie(r));
  const ToolRun run = Exec(movie + " --y4m - --alpha " + Path("a.y4m") + " --percent " +
                           Path("p.txt") + " --frames 4");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string header = "YUV4MPEG2 W24 H16 F25:1 Ip A0:0 C420jpeg\n";
  const size_t frameBytes = 6 + 24 * 16 + 2 * 12 * 8;
  ASSERT_EQ(run.out.size(), header.size() + 4 * frameBytes);
  EXPECT_EQ(run.out.substr(header.size() + 6 + 24 * 16, 2 * 12 * 8),
            std::string(2 * 12 * 8, '\x80'));
  // The alpha plane as a grey stream with a header of its own, or as PGM images.
  const std::string alpha = ReadFile(Path("a.y4m"));
  const std::string alphaHeader = "YUV4MPEG2 W24 H16 F25:1 Ip A0:0 Cmono\n";
  ASSERT_EQ(alpha.size(), alphaHeader.size() + 4u * (6 + 24 * 16));
  EXPECT_EQ(alpha.substr(0, alphaHeader.size()), alphaHeader);
  for (uint32_t k = 0; k < 4; ++k) {
    const size_t at = alphaHeader.size() + k * (6 + 24 * 16);
    EXPECT_EQ(alpha.substr(at, 6), "FRAME\n");
    EXPECT_EQ(alpha.substr(at + 6, 24 * 16), ExpectedPlane(r, 3, k, 24, 16, 3)) << k;
  }
  ASSERT_EQ(Exec(movie + " --alpha " + Path("a.pgm") + " --frames 2").exitCode, 0);
  const std::string pgm = ReadFile(Path("a.pgm"));
  const std::string pgmHeader = "P5\n24 16\n255\n";
  ASSERT_EQ(pgm.size(), 2 * (pgmHeader.size() + 24 * 16));
  EXPECT_EQ(pgm.substr(0, pgmHeader.size()), pgmHeader);
  EXPECT_EQ(pgm.substr(pgmHeader.size() + 24 * 16, pgmHeader.size()), pgmHeader);
  EXPECT_EQ(pgm.substr(2 * pgmHeader.size() + 24 * 16), ExpectedPlane(r, 3, 1, 24, 16, 3));
  // Key frames change everything; in the others the skipped thirds change nothing.
  EXPECT_EQ(ReadFile(Path("p.txt")), "100\n66\n66\n100\n");
}

// --frame-md5: one digest per frame, of the frame's Y, U and V bytes, the same as md5sum of them;
// --md5: one digest of every frame's bytes in turn.
TEST_F(ZelkdecTest, Md5LinesMatchTheFramesBytes) {
#ifdef _WIN32
  GTEST_SKIP() << "no md5sum here; CI compares the Windows sums with the Linux tool's";
#endif
  PictureMovieRecipe r;
  r.rawEvery = 4;
  const std::string movie = Write("m.zlk", test::MakePictureMovie(r));
  ASSERT_EQ(Exec(movie + " --y4m " + Path("out.y4m")).exitCode, 0);
  const ToolRun md5 = Exec(movie + " --frame-md5 --threads 2");
  ASSERT_EQ(md5.exitCode, 0) << md5.err;
  const std::string y4m = ReadFile(Path("out.y4m"));
  const size_t frameBytes = 64 * 48 * 3 / 2;
  size_t at = y4m.find('\n') + 1;
  std::string stream;
  std::istringstream lines(md5.out);
  for (uint32_t k = 0; k < r.frames; ++k, at += 6 + frameBytes) {
    std::ofstream(Path("frame.yuv"), std::ios::binary) << y4m.substr(at + 6, frameBytes);
    stream += y4m.substr(at + 6, frameBytes);
    ASSERT_EQ(std::system(("md5sum " + Path("frame.yuv") + " >" + Path("sum")).c_str()), 0);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, ReadFile(Path("sum")).substr(0, 32)) << k;
  }
  std::string extra;
  EXPECT_FALSE(std::getline(lines, extra));
  std::ofstream(Path("stream.yuv"), std::ios::binary) << stream;
  ASSERT_EQ(std::system(("md5sum " + Path("stream.yuv") + " >" + Path("sum")).c_str()), 0);
  EXPECT_EQ(Exec(movie + " --md5").out, ReadFile(Path("sum")).substr(0, 32) + "\n");
}

TEST_F(ZelkdecTest, DamagedInputAndBadArguments) {
  PictureMovieRecipe r;
  std::vector<uint8_t> bytes = test::MakePictureMovie(r);
  std::vector<uint8_t> notZelk = bytes;
  notZelk[0] = 'X';
  struct Case {
    std::string args, err;
  } cases[] = {
      {Write("bad.zlk", notZelk), "zelkdec: " + Path("bad.zlk") + ": Not a Zelk file.\n"},
      {Path("missing.zlk"),
       "zelkdec: " + Path("missing.zlk") + ": Error opening file. (No such file or directory)\n"},
      {Write("alpha.zlk", bytes) + " --alpha " + Path("a.raw"),
       "zelkdec: " + Path("alpha.zlk") + ": the movie has no alpha plane\n"},
      // The sound options meet the library's message too, not a missing track.
      {Path("bad.zlk") + " --wav " + Path("a.wav"),
       "zelkdec: " + Path("bad.zlk") + ": Not a Zelk file.\n"},
      {Path("bad.zlk") + " --wav-dir " + Path("w"),
       "zelkdec: " + Path("bad.zlk") + ": Not a Zelk file.\n"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Exec(c.args);
    EXPECT_EQ(run.exitCode, 1) << c.args;
    EXPECT_EQ(run.err, c.err) << c.args;
  }
  for (const char* args :
       {"", "--threads 3 x", "--frames 0 x", "x --y4m", "x --wat", "a b", "x -V"})
    EXPECT_EQ(Exec(args).exitCode, 2) << args;
}

// A movie cut short: its last packets cannot be read.
TEST_F(ZelkdecTest, AReadErrorEndsTheRun) {
  PictureMovieRecipe r;
  r.frames = 8;
  std::vector<uint8_t> bytes = test::MakePictureMovie(r);
  bytes.resize(bytes.size() - 200);
  const ToolRun run = Exec(Write("cut.zlk", bytes) + " --md5");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("read error"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace zelk
