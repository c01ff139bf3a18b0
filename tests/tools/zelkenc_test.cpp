// zelkenc end to end: movies it writes decode to pictures close to the source, the header and
// index are right, the rate control holds, and bad input fails cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sdk/decode/video/framebuffers.h"
#include "sdk/encode/media/wavwriter.h"
#include "sdk/encode/video/enc/syntheticclip.h"
#include "tests/encode/decoder_rig.h"
#include "tools/tool_fixture.h"
#include "zelk/zelk.h"

namespace zelk::test {
namespace {

namespace fs = std::filesystem;

// Reads a little-endian 32-bit word: bytes 2D 00 00 00 give 45. The top byte is cast first because
// a byte promotes to int, and shifting 0x80 or more left by 24 would not fit a signed int. There
// is no bounds check, so at + 3 must lie inside b.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

class ZelkencTest : public ToolFixture {
 protected:
  ZelkencTest() : ToolFixture({"zelkenc", "zelkinfo"}) {}

  // Writes a YUV4MPEG2 file: one text header, then for each picture a FRAME line and the y, u and
  // v planes. The colour argument changes only the header's tag, not the planes, so a tag such as
  // C444 gives a file whose header names another layout.
  std::string Clip(const char* name, uint32_t w, uint32_t h, uint32_t frames, uint32_t rate = 10,
                   const char* colour = "C420jpeg") {
    const fs::path path = dir_ / name;
    std::ofstream out(path, std::ios::binary);
    out << "YUV4MPEG2 W" << w << " H" << h << " F" << rate << ":1 Ip A1:1 " << colour << "\n";
    enc::SyntheticClip clip(w, h);
    for (uint32_t i = 0; i < frames; ++i) {
      // The second argument places the scene cut. A test that draws the source again to compare
      // pictures must pass the same 12, or it compares against other scenes.
      clip.Draw(i, 12);
      out << "FRAME\n";
      out.write(reinterpret_cast<const char*>(clip.y.data()), std::streamsize(clip.y.size()));
      out.write(reinterpret_cast<const char*>(clip.u.data()), std::streamsize(clip.u.size()));
      out.write(reinterpret_cast<const char*>(clip.v.data()), std::streamsize(clip.v.size()));
    }
    return path.string();
  }

  std::vector<uint8_t> Read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // Frame i's packet bounds and key bit from the index.
  static void Packet(const std::vector<uint8_t>& m, uint32_t i, size_t* begin, size_t* end,
                     bool* key) {
    // A 44-byte header is followed by 12 bytes per track, then the index. With two tracks the
    // index starts at 44 + 24 = 68. An entry's low bit is the key flag and the rest is the
    // packet's offset, so both bounds are masked. A packet ends where the next begins, which is
    // why the index holds one entry more than there are frames.
    const size_t index = 44 + 12 * Le32(m, 40);
    *begin = Le32(m, index + 4 * i) & ~1u;
    *end = Le32(m, index + 4 * (i + 1)) & ~1u;
    *key = Le32(m, index + 4 * i) & 1;
  }

  // The library opens the movie: header, index and track table pass its checks.
  static void ExpectOpens(const std::string& path) {
    HZELK h = ZelkOpenMovie(path.c_str(), 0);
    EXPECT_NE(h, nullptr) << ZelkGetError();
    // EXPECT_NE lets the function go on after a failure, so a null handle can get here and must
    // not be closed.
    if (h) ZelkCloseMovie(h);
  }
};

TEST_F(ZelkencTest, MovieDecodesCloseToItsSource) {
  // Both sides are odd, so neither the chroma halving nor the coding blocks divide the picture
  // evenly. Fourteen frames are enough to pass the scene cut at 12.
  const std::string clip = Clip("in.y4m", 45, 31, 14);
  const std::string out = (dir_ / "out.zlk").string();
  ASSERT_EQ(Exec("-o " + out + " --keyint 5 --preset fast " + clip).exitCode, 0);
  const std::vector<uint8_t> m = Read("out.zlk");
  ASSERT_GE(m.size(), 44u);
  EXPECT_EQ(std::string(m.begin(), m.begin() + 4), "ZLKi");
  // The size word counts what follows it: the file without the four magic bytes and the word
  // itself.
  EXPECT_EQ(Le32(m, 4), m.size() - 8);
  const uint32_t frames = Le32(m, 8);
  ASSERT_EQ(frames, 14u);
  EXPECT_EQ(Le32(m, 20), 45u);
  EXPECT_EQ(Le32(m, 24), 31u);
  EXPECT_EQ(Le32(m, 28), 10u);

  enc::VideoFormat format;
  format.width = 45;
  format.height = 31;
  DecoderRig decoder(format, frames);
  enc::SyntheticClip source(45, 31);
  uint32_t largest = 0, sinceKey = 0;
  // Packets go to the decoder in order and none is skipped, because a frame that is not a key
  // frame builds on the pictures before it.
  for (uint32_t i = 0; i < frames; ++i) {
    size_t begin, end;
    bool key;
    Packet(m, i, &begin, &end, &key);
    largest = std::max(largest, uint32_t(end - begin));
    if (i == 0) {
      EXPECT_TRUE(key);
    }
    // Counts the frames since the last key frame. With keys at 0 and 5 it reaches 4 at frame 4 and
    // falls back to 0; if frame 5 were no key it would reach 5 and fail.
    sinceKey = key ? 0 : sinceKey + 1;
    EXPECT_LT(sinceKey, 5u) << "frame " << i;
    // The clip cuts to another scene at frame 12, two frames after the interval's key frame.
    if (i == 11 || i == 12) {
      EXPECT_EQ(key, i == 12) << "frame " << i;
    }
    decoder.Decode(std::vector<uint8_t>(m.begin() + begin, m.begin() + end));
    source.Draw(i, 12);
    EXPECT_GT(decoder.LumaPsnr(source.y.data(), 45, 31), 30.0) << "frame " << i;
  }
  // The header stores the size of the largest packet, so readers can size a buffer before reading
  // the first frame.
  EXPECT_EQ(Le32(m, 12), largest);
  // The entry after the last frame's is the end of the file. It is compared unmasked, so its low
  // bit must be clear too.
  EXPECT_EQ(Le32(m, 44 + 4 * frames), m.size());
  ExpectOpens(out);
}

TEST_F(ZelkencTest, OptionsReachTheHeader) {
  const std::string clip = Clip("in.y4m", 40, 24, 3);
  const std::string alpha = Clip("alpha.y4m", 40, 24, 3);
  // What each option must leave in the file: version is the fourth magic byte, flags the word at
  // 36, and rate over rateDiv the frame rate. A scale of 4 sits in the top bits, as 4 << 28 is
  // 0x40000000.
  struct Case {
    std::string args;
    char version;
    uint32_t flags, rate, rateDiv;
  } cases[] = {
      {"--layout h", 'h', 0, 10, 1},
      {"--layout f --grey", 'f', 0x20000, 10, 1},
      {"--alpha " + alpha, 'i', 0x100000, 10, 1},
      {"--scale 4 --rate 30000/1001", 'i', 0x40000000, 30000, 1001},
      // Decimal rates: the NTSC-style ones they round, else the exact fraction.
      {"--rate 29.97", 'i', 0, 30000, 1001},
      {"--rate 23.976", 'i', 0, 24000, 1001},
      {"--rate 12.5", 'i', 0, 25, 2},
      // A rate far beyond any display still encodes, in little memory.
      {"--rate 100000000", 'i', 0, 100000000, 1},
  };
  const std::string out = (dir_ / "out.zlk").string();
  // The cases share one output path, so each run has to replace the movie of the run before it.
  for (const Case& c : cases) {
    ASSERT_EQ(Exec("-q -o " + out + " " + c.args + " " + clip).exitCode, 0) << c.args;
    const std::vector<uint8_t> m = Read("out.zlk");
    EXPECT_EQ(m[3], c.version) << c.args;
    EXPECT_EQ(Le32(m, 36), c.flags) << c.args;
    EXPECT_EQ(Le32(m, 28), c.rate) << c.args;
    EXPECT_EQ(Le32(m, 32), c.rateDiv) << c.args;
    ExpectOpens(out);
  }
}

TEST_F(ZelkencTest, SoundTracksTravelWithTheirIdsAndHints) {
  const std::string clip = Clip("in.y4m", 32, 16, 10);
  const fs::path stereo = dir_ / "stereo.wav", mono = dir_ / "mono.wav";
  auto writeWav = [](const fs::path& path, const enc::WavFormat& f, uint32_t frames) {
    std::ofstream out(path, std::ios::binary);
    enc::WavWriter w(out, f, frames);
    // Samples are interleaved, so the buffer holds one value per channel for each sample frame.
    // They are 16-bit even for the 8-bit file, where the writer gets the same type.
    std::vector<int16_t> samples(size_t{frames} * f.channels);
    for (size_t i = 0; i < samples.size(); ++i)
      samples[i] = int16_t(8000 * std::sin(double(i) * 0.05));
    w.Write(samples);
    ASSERT_TRUE(w.Finish());
  };
  writeWav(stereo, {22050, 2, 16}, 22050);
  // 4000 sample frames at 8000 Hz last half a second, while the ten pictures last a whole one. The
  // loop below still wants a non-empty part of this track in every frame.
  writeWav(mono, {8000, 1, 8}, 4000);
  const std::string out = (dir_ / "out.zlk").string();
  ASSERT_EQ(
      Exec("-q -o " + out + " --track-id 7 " + clip + " " + stereo.string() + " " + mono.string())
          .exitCode,
      0);
  const std::vector<uint8_t> m = Read("out.zlk");
  ASSERT_EQ(Le32(m, 40), 2u);
  const uint32_t frames = Le32(m, 8);
  // The track table is three arrays, one after another: buffer hints, formats and ids, with one
  // word per track in each. For two tracks they start at 44, 52 and 60.
  EXPECT_EQ(Le32(m, 44 + 8 * 2), 7u);  // ids: the option's, then the default
  EXPECT_EQ(Le32(m, 44 + 8 * 2 + 4), 1u);
  // The low 16 bits of a format word are the sample rate; the bits above describe the format, so
  // they are masked off.
  EXPECT_EQ(Le32(m, 44 + 4 * 2) & 0xFFFF, 22050u);
  EXPECT_EQ(Le32(m, 44 + 4 * 2 + 4) & 0xFFFF, 8000u);
  const size_t index = 44 + 12 * 2;
  uint32_t largest[2] = {};
  for (uint32_t i = 0; i < frames; ++i) {
    // A packet starts with one part per track, in track order: a length word, then that many
    // bytes. Stepping by 4 + length moves from one track's part to the next.
    size_t at = Le32(m, index + 4 * i) & ~1u;
    for (int t = 0; t < 2; ++t) {
      const uint32_t length = Le32(m, at);
      EXPECT_GT(length, 0u) << "frame " << i << " track " << t;
      largest[t] = std::max(largest[t], length);
      at += 4 + length;
    }
  }
  // The hint may be smaller than the largest part, but not by more than a fifth: a hint of 4000
  // covers parts of up to 5000 bytes.
  for (int t = 0; t < 2; ++t) EXPECT_GE(Le32(m, 44 + 4 * t) * 5 / 4, largest[t]) << "track " << t;
  ExpectOpens(out);
}

TEST_F(ZelkencTest, BitrateHoldsOverEverySecond) {
  const std::string clip = Clip("in.y4m", 64, 48, 40);
  // Sound that grows richer as it goes: later frames carry more of it than the first ones.
  const fs::path sound = dir_ / "sound.wav";
  {
    std::ofstream out(sound, std::ios::binary);
    enc::WavWriter w(out, {8000, 1, 16}, 32000);
    std::vector<int16_t> samples(32000);
    for (size_t i = 0; i < samples.size(); ++i) {
      const double t = double(i) / 8000;
      // The factor t raises the loudness and 1 + t the pitch as the sound goes on. With t below 4
      // and the two sines adding up to at most 2, the value stays under 16000 and fits 16 bits.
      samples[i] = int16_t(2000 * t * (std::sin(t * 2600) + std::sin(t * 9100 * (1 + t))));
    }
    w.Write(samples);
    ASSERT_TRUE(w.Finish());
  }
  struct Case {
    std::string inputs;
    uint32_t target;  // bytes a second at 10 frames a second
  } cases[] = {{clip, 2500}, {clip + " " + sound.string(), 9000}};
  const std::string out = (dir_ / "out.zlk").string();
  for (const Case& c : cases) {
    ASSERT_EQ(
        Exec("-q -o " + out + " --bitrate " + std::to_string(c.target) + "B " + c.inputs).exitCode,
        0);
    const std::vector<uint8_t> m = Read("out.zlk");
    const uint32_t frames = Le32(m, 8);
    ASSERT_EQ(frames, 40u);
    std::vector<uint32_t> sizes;
    for (uint32_t i = 0; i < frames; ++i) {
      size_t begin, end;
      bool key;
      Packet(m, i, &begin, &end, &key);
      sizes.push_back(uint32_t(end - begin));
    }
    uint64_t total = 0;
    for (uint32_t i = 0; i < frames; ++i) {
      total += sizes[i];
      // A full second is ten frames, so the check starts at i = 9 with frames 0 to 9 and ends at i
      // = 39 with frames 30 to 39. The skip also keeps i + 1 - 10 from wrapping below zero.
      if (i + 1 < 10) continue;
      uint64_t second = 0;
      for (uint32_t k = i + 1 - 10; k <= i; ++k) second += sizes[k];
      EXPECT_LE(second, c.target) << c.inputs << ": second ending at frame " << i;
    }
    // The budget is used, not starved.
    EXPECT_GT(total, uint64_t{c.target} * 4 / 2) << c.inputs;
  }
}

TEST_F(ZelkencTest, BadInputFailsNamingTheFileAndLeavesNothing) {
  const std::string good = Clip("good.y4m", 32, 16, 2);
  const std::string otherSize = Clip("alpha.y4m", 30, 16, 2);
  const std::string full = Clip("full.y4m", 32, 16, 2, 10, "C444");
  const fs::path text = dir_ / "text.y4m";
  std::ofstream(text) << "hello\n";
  const fs::path noWav = dir_ / "sound.wav";
  std::ofstream(noWav) << "not a wav file at all";
  // The named text must appear in the error output. For a bad file it is the path; in the last
  // row, where the rate is at fault, it is part of the message.
  struct Case {
    std::string args, named;
  } cases[] = {
      {text.string(), text.string()},
      {full, full},
      {"--alpha " + otherSize + " " + good, otherSize},
      {good + " " + noWav.string(), noWav.string()},
      {(dir_ / "missing.y4m").string(), (dir_ / "missing.y4m").string()},
      {"--rate 4294967295 " + good, "frames a second that a movie can play"},
  };
  const std::string out = (dir_ / "out.zlk").string();
  for (const Case& c : cases) {
    const ToolRun run = Exec("-o " + out + " " + c.args);
    EXPECT_EQ(run.exitCode, 1) << c.args;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    // Looks for the name anywhere in the path, so a leftover whose name merely begins with out.zlk
    // is found as well.
    for (const auto& entry : fs::directory_iterator(dir_))
      EXPECT_EQ(entry.path().string().find("out.zlk"), std::string::npos) << entry.path();
  }
  // Exit code 2 stands for a command line that makes no sense, 1 for input that cannot be used.
  EXPECT_EQ(Exec("-o " + out + " --preset quick " + good).exitCode, 2);
  // Two tracks of one id: a player could ask for only the first.
  const ToolRun twice = Exec("-o " + out + " --track-id 3 --track-id 3 " + good + " " +
                             noWav.string() + " " + noWav.string());
  // The sound files here are not real WAV files, so getting 2 and not 1 shows that the ids are
  // checked before the sound is read.
  EXPECT_EQ(twice.exitCode, 2);
  EXPECT_NE(twice.err.find("track id 3 is given to both"), std::string::npos) << twice.err;
  for (const char* rate : {"--bitrate 0", "--bitrate 12x", "--rate 29.97.1", "--frames 0"})
    EXPECT_EQ(Exec("-o " + out + " " + rate + " " + good).exitCode, 2) << rate;
}

// --frames cuts the pictures; the sound is then longer than them, which the run says.
TEST_F(ZelkencTest, FramesAndTheLengthOfTheSound) {
  const std::string clip = Clip("in.y4m", 32, 16, 10);
  const fs::path sound = dir_ / "sound.wav";
  {
    std::ofstream out(sound, std::ios::binary);
    enc::WavWriter w(out, {8000, 1, 16}, 8000);  // one second, as long as the ten pictures
    w.Write(std::vector<int16_t>(8000, 100));
    ASSERT_TRUE(w.Finish());
  }
  const std::string out = (dir_ / "out.zlk").string();
  // Run without -q, because the summary on the standard output is checked.
  const ToolRun whole = Exec("-o " + out + " " + clip + " " + sound.string());
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  EXPECT_EQ(whole.err, "");
  EXPECT_NE(whole.out.find("10 frames"), std::string::npos) << whole.out;
  // Four pictures at 10 a second last 0.40 s against 1.00 s of sound. That is a warning and not an
  // error, so the exit code stays 0.
  const ToolRun cut = Exec("-o " + out + " --frames 4 " + clip + " " + sound.string());
  ASSERT_EQ(cut.exitCode, 0) << cut.err;
  EXPECT_EQ(Le32(Read("out.zlk"), 8), 4u);
  EXPECT_NE(cut.err.find("warning: " + sound.string() +
                         ": the sound lasts 1.00 s, the pictures 0.40 s: the movie cuts the last "
                         "0.60 s"),
            std::string::npos)
      << cut.err;
  // The summary's peak is the one readers find in the index.
  const ToolRun info = Exec("zelkinfo", out);
  // The label is 15 characters long and its value starts at column 20, so the offset skips the
  // padding too. The number then runs to the next blank. A change to zelkinfo's column width has
  // to be followed here.
  const std::string peak = info.out.substr(info.out.find("Peak data rate:") + 20);
  EXPECT_NE(cut.out.find(", " + peak.substr(0, peak.find(' ')) + " bytes/s peak"),
            std::string::npos)
      << cut.out << info.out;
}

}  // namespace
}  // namespace zelk::test
