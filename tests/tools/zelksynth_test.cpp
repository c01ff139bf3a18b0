// zelksynth, run as a program: the clip's files, their sizes and content, and its errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "sdk/encode/media/y4mwriter.h"
#include "tools/tool_fixture.h"

namespace {

namespace fs = std::filesystem;

using zelk::test::ReadFile;
using zelk::test::ToolRun;

// Reads a little-endian number of up to 4 bytes, starting at the highest byte: 44 AC 00 00 gives
// 0xAC44, or 44100. The cast to uint8_t keeps bytes of 0x80 and above from being sign-extended
// where char is signed.
uint32_t Le(const std::string& bytes, size_t at, int size) {
  uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = v << 8 | uint8_t(bytes[at + i]);
  return v;
}

// A Y4M file as written, read back plane by plane.
struct Clip {
  explicit Clip(const std::string& bytes) : bytes(bytes) {
    // The header keeps its newline, so its size is also the offset of the first frame. Without a
    // newline, find gives npos, the header becomes empty and the substr(1) calls below throw.
    header = bytes.substr(0, bytes.find('\n') + 1);
    std::istringstream fields(header);
    std::string tag, w, h;
    fields >> tag >> w >> h;
    // The fields look like "W640" and "H360"; substr(1) drops the letter.
    width = uint32_t(std::stoul(w.substr(1)));
    height = uint32_t(std::stoul(h.substr(1)));
    frameBytes = zelk::enc::Y4mFrameBytes({width, height, 1, 1});
  }
  // Whole frames only: the division drops a partial one at the end, so tests that care about exact
  // length compare bytes.size() as well.
  size_t frames() const { return (bytes.size() - header.size()) / frameBytes; }
  // Each frame starts with the 6 bytes "FRAME\n", which frameBytes includes. The pointer leads
  // into bytes and is valid only as long as this Clip is.
  const uint8_t* Luma(size_t frame) const {
    return reinterpret_cast<const uint8_t*>(bytes.data()) + header.size() + frame * frameBytes + 6;
  }
  // Both chroma planes follow the luma directly and are treated as one run. At 640x360 that is
  // 115200 bytes after 230400 of luma.
  const uint8_t* Chroma(size_t frame) const { return Luma(frame) + size_t(width) * height; }
  size_t chromaBytes() const { return frameBytes - 6 - size_t(width) * height; }
  bool SameLuma(size_t a, size_t b) const {
    return std::equal(Luma(a), Luma(a) + size_t(width) * height, Luma(b));
  }

  std::string bytes, header;
  uint32_t width = 0, height = 0;
  size_t frameBytes = 0;
};

class ZelksynthTest : public zelk::test::ToolFixture {
 protected:
  ZelksynthTest() : ToolFixture({"zelksynth"}) {}
};

TEST_F(ZelksynthTest, DefaultsAreSixSecondsOf640x360At25WithStereoSound) {
  const ToolRun run = Exec(Path("clip.y4m") + " " + Path("clip.wav"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Clip clip(ReadFile(Path("clip.y4m")));
  EXPECT_EQ(clip.header, "YUV4MPEG2 W640 H360 F25:1 Ip A0:0 C420jpeg\n");
  EXPECT_EQ(clip.bytes.size(), clip.header.size() + 150 * clip.frameBytes);
  const std::string wav = ReadFile(Path("clip.wav"));
  // WAV header fields by offset: 22 channels, 24 sample rate, 34 bits per sample, 40 size of the
  // sound data, which starts at 44. A stereo 16-bit sample frame takes 4 bytes.
  EXPECT_EQ(Le(wav, 22, 2), 2u);
  EXPECT_EQ(Le(wav, 24, 4), 44100u);
  EXPECT_EQ(Le(wav, 34, 2), 16u);
  EXPECT_EQ(Le(wav, 40, 4), 6u * 44100 * 4);
  EXPECT_EQ(wav.size(), 44 + 6u * 44100 * 4);
}

TEST_F(ZelksynthTest, SizesRatesAndLengthsFollowTheOptions) {
  struct Case {
    const char* args;
    const char* header;
    size_t frames;
    // Sound length follows the whole video frames, not the requested seconds: 0.25 s at 10 fps
    // becomes 3 frames, so 0.3 s at 8000 Hz is 2400. Fractions are dropped: 3 frames at 30000/1001
    // and 22050 Hz are 2207.2, so 2207.
    uint32_t sampleRate, soundFrames;
  } const cases[] = {
      {"--size 1x1 --frames 2", "YUV4MPEG2 W1 H1 F25:1 Ip A0:0 C420jpeg\n", 2, 44100, 3528},
      {"--size 33x17 --rate 30000/1001 --frames 3 --sample-rate 22050",
       "YUV4MPEG2 W33 H17 F30000:1001 Ip A0:0 C420jpeg\n", 3, 22050, 2207},
      {"--size 7x3 --rate 10 --seconds 0.25 --sample-rate 8000",
       "YUV4MPEG2 W7 H3 F10:1 Ip A0:0 C420jpeg\n", 3, 8000, 2400},
      {"--size 64x2 --rate 24/1 --seconds 1.5", "YUV4MPEG2 W64 H2 F24:1 Ip A0:0 C420jpeg\n", 36,
       44100, 66150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = Exec(std::string(c.args) + " " + Path("v.y4m") + " " + Path("a.wav") +
                             " --alpha " + Path("alpha.y4m"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The alpha clip must match the video in header and length, so one expectation serves both.
    for (const char* name : {"v.y4m", "alpha.y4m"}) {
      const Clip clip(ReadFile(Path(name)));
      EXPECT_EQ(clip.header, c.header);
      EXPECT_EQ(clip.bytes.size(), clip.header.size() + c.frames * clip.frameBytes);
    }
    const std::string wav = ReadFile(Path("a.wav"));
    EXPECT_EQ(Le(wav, 24, 4), c.sampleRate);
    EXPECT_EQ(Le(wav, 40, 4), c.soundFrames * 4);
    EXPECT_EQ(wav.size(), 44 + c.soundFrames * 4);
  }
}

TEST_F(ZelksynthTest, SameBytesEveryRun) {
  const std::string args = "--size 97x55 --frames 12 --sample-rate 11025 ";
  for (const char* run : {"1", "2"}) {
    const std::string prefix = Path(run);
    ASSERT_EQ(Exec(args + prefix + ".y4m " + prefix + ".wav --alpha " + prefix + "a.y4m").exitCode,
              0);
  }
  for (const char* ext : {".y4m", ".wav", "a.y4m"}) {
    const std::string first = ReadFile(Path("1") + ext);
    // Two empty reads would compare equal, so emptiness is ruled out first.
    EXPECT_FALSE(first.empty()) << ext;
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print whole binary files.
    EXPECT_TRUE(first == ReadFile(Path("2") + ext)) << ext;
  }
}

// Share of the 8 x 8 luma blocks that are the same in two frames.
double StillShare(const Clip& clip, size_t a, size_t b) {
  // Partial blocks at the right and bottom edges are left out: 320x180 gives 40 x 22 = 880 blocks,
  // without the last 4 rows. A picture smaller than 8 x 8 would divide zero by zero.
  size_t still = 0, blocks = 0;
  for (uint32_t by = 0; by + 8 <= clip.height; by += 8) {
    for (uint32_t bx = 0; bx + 8 <= clip.width; bx += 8, ++blocks) {
      bool same = true;
      for (uint32_t y = by; y < by + 8; ++y) {
        const size_t row = size_t(y) * clip.width + bx;
        same = same && std::equal(clip.Luma(a) + row, clip.Luma(a) + row + 8, clip.Luma(b) + row);
      }
      still += same;
    }
  }
  return double(still) / double(blocks);
}

double MeanDifference(const Clip& clip, size_t a, size_t b) {
  uint64_t sum = 0;
  const size_t n = size_t(clip.width) * clip.height;
  // The bytes are promoted to int before subtracting, so the difference can be negative and abs is
  // right.
  for (size_t i = 0; i < n; ++i) sum += uint64_t(std::abs(clip.Luma(a)[i] - clip.Luma(b)[i]));
  return double(sum) / double(n);
}

TEST_F(ZelksynthTest, PicturesMoveCutAtTheMiddleAndKeepStillAreas) {
  ASSERT_EQ(Exec("--size 320x180 --frames 20 " + Path("v.y4m")).exitCode, 0);
  const Clip clip(ReadFile(Path("v.y4m")));
  ASSERT_EQ(clip.frames(), 20u);
  for (size_t f = 1; f < clip.frames(); ++f) {
    SCOPED_TRACE(f);
    EXPECT_FALSE(clip.SameLuma(f - 1, f)) << "nothing moved";
    const double difference = MeanDifference(clip, f - 1, f);
    // Of 20 frames the second half starts at frame 10, so only the step from 9 to 10 crosses the
    // cut. The gap between the limits 12 and 20 keeps motion and cut clearly apart.
    if (f == 10) {
      EXPECT_GT(difference, 20.0) << "no scene cut";
    } else {
      EXPECT_LT(difference, 12.0);
    }
  }
  // The first half's background scrolls, so only the panels stand still; the second half's
  // background is still too.
  EXPECT_GT(StillShare(clip, 3, 4), 0.05);
  EXPECT_GT(StillShare(clip, 13, 14), 0.5);
  // Colourful: both chroma planes span a wide range.
  const auto [low, high] = std::minmax_element(clip.Chroma(2), clip.Chroma(2) + clip.chromaBytes());
  // 128 is neutral chroma, so these limits ask for strong colour on both sides of it.
  EXPECT_LT(*low, 60);
  EXPECT_GT(*high, 200);
}

TEST_F(ZelksynthTest, AlphaIsASoftShapeOnClearGround) {
  ASSERT_EQ(
      Exec("--size 160x90 --frames 4 --alpha " + Path("a.y4m") + " " + Path("v.y4m")).exitCode, 0);
  const Clip alpha(ReadFile(Path("a.y4m")));
  ASSERT_EQ(alpha.frames(), 4u);
  for (size_t f = 0; f < alpha.frames(); ++f) {
    const uint8_t* luma = alpha.Luma(f);
    const size_t n = size_t(alpha.width) * alpha.height;
    const size_t clear = size_t(std::count(luma, luma + n, 0));
    const size_t opaque = size_t(std::count(luma, luma + n, 255));
    EXPECT_GT(clear, n / 2) << f;
    EXPECT_GT(opaque, 0u) << f;
    // What is neither 0 nor 255 is the soft edge. With 2800 opaque pixels, more than 1400 must lie
    // in between; a hard-edged mask would have none.
    EXPECT_GT(n - clear - opaque, opaque / 2) << f << ": edge not soft";
    // Neutral chroma throughout: the mask is carried by luma alone.
    EXPECT_EQ(size_t(std::count(alpha.Chroma(f), alpha.Chroma(f) + alpha.chromaBytes(), 128)),
              alpha.chromaBytes());
  }
  EXPECT_FALSE(alpha.SameLuma(0, 1)) << "alpha shape still";
}

TEST_F(ZelksynthTest, SoundIsStereoLoudAndUnclipped) {
  ASSERT_EQ(Exec("--size 16x16 --seconds 6 " + Path("v.y4m") + " " + Path("a.wav")).exitCode, 0);
  const std::string wav = ReadFile(Path("a.wav"));
  const size_t frames = (wav.size() - 44) / 4;
  // Loudness per channel in the first and last second: the melody travels from left to right.
  const auto energy = [&](size_t channel, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) {
      // Samples alternate left and right, 2 bytes each. The int16_t cast restores the sign, since
      // Le returns 0xFFFF for -1.
      const double s = int16_t(Le(wav, 44 + 4 * i + 2 * channel, 2));
      sum += s * s;
    }
    return sum / double(to - from);
  };
  const size_t second = 44100;
  EXPECT_GT(energy(0, 0, second), energy(1, 0, second) * 1.1);
  EXPECT_GT(energy(1, frames - second, frames), energy(0, frames - second, frames) * 2);
  int peak = 0, jump = 0;
  for (size_t i = 0; i < 2 * frames; ++i) {
    const int s = int16_t(Le(wav, 44 + 2 * i, 2));
    peak = std::max(peak, std::abs(s));
    // Samples are interleaved, so the previous one of the same channel is two back; the first of
    // each channel has none.
    if (i >= 2) jump = std::max(jump, std::abs(s - int16_t(Le(wav, 44 + 2 * (i - 2), 2))));
  }
  EXPECT_GT(peak, 8000);
  // Either end of the 16-bit range fails here, as abs(-32768) is 32768 in int.
  EXPECT_LT(peak, 32767);
  EXPECT_LT(jump, 4000) << "a click: envelopes should be soft";
}

TEST_F(ZelksynthTest, BadCommandLinesExit2AndWriteNothing) {
  // Appended, not prepended to a temporary: that form trips a GCC 12 -O3 -Wrestrict false alarm.
  const std::string video = std::string(" ").append(Path("v.y4m"));
  // Several values sit just past a limit, such as 3999 and 65536. The bare "--frames" is followed
  // by the video path, which then stands where its number should be.
  const char* const cases[] = {
      "--size 0x10", "--size 32768x2",     "--size 10",           "--rate 0",
      "--rate 25/0", "--seconds 0",        "--seconds 1.2345",    "--seconds 100001",
      "--frames 0",  "--sample-rate 3999", "--sample-rate 65536", "--bogus 1",
      "--frames",    "--rate 25/1/2",
  };
  for (const char* args : cases) {
    const ToolRun run = Exec(std::string(args) + video);
    EXPECT_EQ(run.exitCode, 2) << args;
    // rfind with position 0 matches only at the start, so this checks the prefix of the message.
    EXPECT_EQ(run.err.rfind("zelksynth: ", 0), 0u) << args << ": " << run.err;
    EXPECT_FALSE(fs::exists(Path("v.y4m"))) << args;
  }
  EXPECT_EQ(Exec("").exitCode, 2);
  EXPECT_EQ(Exec(Path("a") + " " + Path("b") + " " + Path("c")).exitCode, 2);
  // Far more sound than a WAV file holds is refused before anything is written.
  const ToolRun longSound =
      Exec("--size 2x2 --rate 1/100000 --frames 100000" + video + " " + Path("a.wav"));
  // 100000 frames of 100000 s each are 10^10 s, about 1.8 * 10^15 bytes of sound, while a WAV size
  // field has 32 bits. The 2x2 picture keeps the video small, so sound is the only thing too long.
  EXPECT_EQ(longSound.exitCode, 2);
  EXPECT_NE(longSound.err.find("too long for a WAV file"), std::string::npos) << longSound.err;
  EXPECT_FALSE(fs::exists(Path("v.y4m")));
  EXPECT_EQ(Exec("--help").exitCode, 0);
}

TEST_F(ZelksynthTest, UnwritableOutputExits1AndLeavesNoPartialClip) {
  // Only the sound path is bad, as its directory doesn't exist. The video path is writable, so its
  // absence afterwards shows that a failed run leaves no half of the pair behind.
  const ToolRun run = Exec("--size 8x8 --frames 2 " + Path("v.y4m") + " " + Path("missing/a.wav"));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "zelksynth: " + Path("missing/a.wav") + ": No such file or directory\n");
  EXPECT_FALSE(fs::exists(Path("v.y4m")));
}

}  // namespace
