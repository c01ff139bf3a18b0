/*
 * Runs zelkinfo on movie files and checks its exit code, its text and its JSON. One test makes a
 * clip with zelksynth and encodes it with zelkenc; the others build a small movie in memory, and
 * some then alter or cut its bytes before it is written to disk. The movie's sizes follow from the
 * frame number, so the expected output can be worked out by hand. A damaged movie must give exit
 * code 1 with the library's message, and a command line with no file gives 2.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sdk/decode/zelkformat.h"
#include "sdk/encode/containerwriter.h"
#include "tools/tool_fixture.h"

namespace {

using zelk::test::ToolRun;

// zelkinfo on small movies written here, and on a clip zelksynth made and zelkenc encoded.
class ToolTest : public zelk::test::ToolFixture {
 protected:
  ToolTest() : ToolFixture({"zelkinfo", "zelkenc", "zelksynth"}) {}
};

// Thirty frames with a key frame every ten. Audio sizes cycle through 0, 6 and 12 bytes, and the
// luma part grows by one byte a frame. zelkinfo counts frames from 1, so its frame 3 is i = 2
// here: 2 % 3 * 6 = 12 audio bytes and 20 + 2 luma bytes.
std::vector<uint8_t> SmallMovie() {
  zelk::enc::MovieSpec layout;
  layout.width = 32;
  layout.height = 16;
  // With 3 in the scale field the width is doubled for display and the height kept, so the 32 x 16
  // picture is listed as 64 x 16.
  layout.flags = zelk::kMovieGrey | 3u << zelk::kMovieScaleShift;
  layout.tracks = {{4096, 11025 | zelk::kTrackVariant1 | zelk::kTrackStereo, 5}};
  std::vector<zelk::enc::FrameSpec> frames(30);
  for (size_t i = 0; i < frames.size(); ++i) {
    frames[i].key = i % 10 == 0;
    frames[i].audio = {std::vector<uint8_t>(i % 3 * 6)};
    frames[i].video = zelk::enc::BuildVideoPart({}, std::vector<uint8_t>(20 + i), {}, false, 'i');
  }
  return zelk::enc::WriteMovie(layout, frames);
}

// Overwrites four bytes in place, lowest first: 257 becomes 01 01 00 00. The vector does not grow,
// so at + 3 must already be inside it.
void PutWord(std::vector<uint8_t>& movie, size_t at, uint32_t v) {
  for (int b = 0; b < 4; ++b) movie[at + b] = uint8_t(v >> (8 * b));
}

TEST_F(ToolTest, DescribesTheExampleMovie) {
  // The example job in small: a synthetic clip encoded for real.
  const std::string video = (dir_ / "clip.y4m").string();
  const std::string sound = (dir_ / "clip.wav").string();
  const std::string movie = (dir_ / "example.zlk").string();
  // zelksynth writes the pictures and the sound in one run, and zelkenc needs both files, so the
  // order of the two runs matters.
  ASSERT_EQ(
      Exec("zelksynth", "--size 160x120 --frames 50 --sample-rate 22050 " + video + " " + sound)
          .exitCode,
      0);
  ASSERT_EQ(Exec("zelkenc", "-q -o " + movie + " " + video + " " + sound).exitCode, 0);
  const ToolRun text = Exec("zelkinfo", movie);
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.err, "");
  EXPECT_NE(text.out.find("160 x 120"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("22050 Hz"), std::string::npos) << text.out;
  // The format's step of stored sound: 16 bytes of 16-bit PCM, 4 stereo sample frames.
  EXPECT_NE(text.out.find("length in steps of 4 samples"), std::string::npos) << text.out;
  const ToolRun json = Exec("zelkinfo", movie + " --json");
  EXPECT_EQ(json.exitCode, 0);
  EXPECT_NE(json.out.find("\"frameCount\":50,"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"problems\":[]"), std::string::npos) << json.out;
}

TEST_F(ToolTest, ListsFramesWithTheirAudioSizes) {
  const ToolRun run = Exec("zelkinfo", Write("small.zlk", SmallMovie()) + " --frames --json");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("\"displayedWidth\":64,\"displayedHeight\":16"), std::string::npos);
  EXPECT_NE(run.out.find("\"grey\":true"), std::string::npos);
  EXPECT_NE(
      run.out.find("\"id\":5,\"rate\":11025,\"channels\":2,\"bits\":8,\"playable\":true,"
                   "\"variant\":1,\"bufferHint\":4096,\"format\":805317393,\"lengthStep\":4}"),
      std::string::npos)
      << run.out;
  // Frame 3: audio 12 bytes, video 4 + 22 luma bytes, key bit clear.
  EXPECT_NE(run.out.find("{\"frame\":3,\"offset\":"), std::string::npos);
  EXPECT_NE(run.out.find("\"key\":false,\"inFile\":true,\"audio\":[12],\"video\":26}"),
            std::string::npos)
      << run.out;
}

TEST_F(ToolTest, DamagedFilesGiveTheLibrarysMessageAndExit1) {
  const std::vector<uint8_t> good = SmallMovie();
  // The movie has one track, hence 12 bytes of track table before the index. Entry i is at index +
  // 4 * i: cutting the file at index + 8 leaves two entries, and a zero written there puts the
  // third one before the second.
  const size_t index = zelk::kHeaderSize + 12;
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* message;
  } const cases[] = {
      {"empty file", [](std::vector<uint8_t>& m) { m.clear(); }, zelk::kMsgNotZelk},
      {"wrong magic", [](std::vector<uint8_t>& m) { m[3] = 'z'; }, zelk::kMsgNotZelk},
      {"no frames", [](std::vector<uint8_t>& m) { PutWord(m, 8, 0); }, zelk::kMsgNoFrames},
      {"257 tracks", [](std::vector<uint8_t>& m) { PutWord(m, 40, 257); }, zelk::kMsgCorruptHeader},
      {"index cut short", [](std::vector<uint8_t>& m) { m.resize(index + 8); },
       zelk::kMsgHeaderReadError},
      {"frames out of order", [&](std::vector<uint8_t>& m) { PutWord(m, index + 8, 0); },
       zelk::kMsgBadFrameSizes},
  };
  for (const Case& c : cases) {
    // Each damage is done to a fresh copy, so a row shows the effect of one fault alone.
    std::vector<uint8_t> movie = good;
    c.damage(movie);
    const ToolRun run = Exec("zelkinfo", Write("damaged.zlk", movie));
    EXPECT_EQ(run.exitCode, 1) << c.name;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
    EXPECT_EQ(run.out, "") << c.name;
    // --json answers in JSON even then.
    const ToolRun json = Exec("zelkinfo", "--json " + Write("damaged.zlk", movie));
    EXPECT_EQ(json.exitCode, 1) << c.name;
    std::string file;  // as a JSON string: Windows paths hold backslashes
    for (const char ch : (dir_ / "damaged.zlk").string())
      file += ch == '\\' ? "\\\\" : std::string(1, ch);
    // The whole output is compared, so nothing else may be printed around the JSON object.
    EXPECT_EQ(json.out, "{\"file\":\"" + file + "\",\"error\":\"" + c.message + "\"}\n") << c.name;
  }
  const std::string missing = (dir_ / "missing.zlk").string();
  EXPECT_EQ(Exec("zelkinfo", missing).err,
            "zelkinfo: " + missing + ": " + zelk::kMsgOpenError + " (No such file or directory)\n");
  EXPECT_EQ(Exec("zelkinfo", "").exitCode, 2);
}

TEST_F(ToolTest, TruncatedAndDamagedPacketsAreReportedNotRead) {
  std::vector<uint8_t> movie = SmallMovie();
  // The last frame's video takes 4 + 20 + 29 = 53 bytes, so losing 30 bytes hurts frame 30 alone
  // and leaves the header and the index whole.
  movie.resize(movie.size() - 30);
  const ToolRun truncated = Exec("zelkinfo", Write("cut.zlk", movie) + " --frames");
  EXPECT_EQ(truncated.exitCode, 1);
  EXPECT_NE(truncated.out.find("past the end of the file"), std::string::npos);
  EXPECT_NE(truncated.err.find("frame 30 (offset"), std::string::npos) << truncated.err;
  EXPECT_NE(truncated.err.find("truncated"), std::string::npos) << truncated.err;

  // Frame 1's audio length word points far past its packet.
  movie = SmallMovie();
  // FrameAt counts from 0 and the message from 1. The packet starts with its track's audio length,
  // so writing at the frame's offset replaces exactly that word.
  PutWord(movie, zelk::FrameAt(movie.data() + zelk::kHeaderSize + 12, 0).offset, 0x7FFFFFFF);
  const ToolRun damaged = Exec("zelkinfo", Write("bad.zlk", movie) + " --frames");
  EXPECT_EQ(damaged.exitCode, 1);
  EXPECT_NE(damaged.err.find("frame 1: audio runs past the packet end"), std::string::npos)
      << damaged.err;
}

}  // namespace
