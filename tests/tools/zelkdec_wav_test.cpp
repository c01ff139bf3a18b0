// zelkdec --wav and --wav-dir on movies made by our own audio encoder: the files must hold
// exactly the PCM that each track's decoder makes of its packets, at the stored rate and
// channel count, read back with our own WAV reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "decode/sound/audio_open_fixture.h"
#include "sdk/encode/media/wavreader.h"
#include "tools/tool_fixture.h"

namespace zelk {
namespace {

namespace fs = std::filesystem;
using enc::AudioVariant;
using test::ReadFile;
using test::ToolRun;

struct Wav {
  enc::WavInfo info;
  std::vector<int16_t> samples;
};

Wav ReadWav(const fs::path& path) {
  enc::WavReader reader(path.string());
  Wav w{reader.info(), {}};
  w.samples.resize(w.info.sampleFrames * w.info.channels);
  EXPECT_EQ(reader.Read(w.samples.data(), w.info.sampleFrames), w.info.sampleFrames);
  return w;
}

class ZelkdecWav : public test::ToolFixture {
 protected:
  ZelkdecWav() : ToolFixture({"zelkdec"}) {}
  static void SetUpTestSuite() {
    // Ids 0 and 3: a mono track of one variant and a stereo track of the other.
    movie_ = new test::SoundMovie(test::MakeSoundMovie(
        {{22050, 1, AudioVariant::Rdft, 0}, {44100, 2, AudioVariant::Dct, 3}}, 60));
  }
  static void TearDownTestSuite() {
    delete movie_;
    movie_ = nullptr;
  }
  // Every test runs the tool on the suite's movie, written into its folder.
  void SetUp() override {
    ToolFixture::SetUp();
    if (IsSkipped()) return;
    input_ = Write("movie.zlk", movie_->bytes);
  }
  ToolRun Exec(const std::string& args) const { return ToolFixture::Exec(input_ + " " + args); }
  void ExpectTrack(const fs::path& path, uint32_t fileTrack, uint32_t rate, uint32_t channels) {
    SCOPED_TRACE(path.string());
    const Wav w = ReadWav(path);
    EXPECT_EQ(w.info.sampleRate, rate);
    EXPECT_EQ(w.info.channels, channels);
    EXPECT_EQ(w.info.bitsPerSample, 16u);
    EXPECT_EQ(w.samples, movie_->pcm[fileTrack]);
  }

  static test::SoundMovie* movie_;
  std::string input_;
};

test::SoundMovie* ZelkdecWav::movie_ = nullptr;

TEST_F(ZelkdecWav, OneTrackAtItsStoredRateAndChannels) {
  struct Case {
    const char* args;
    uint32_t fileTrack, rate, channels;
  };
  for (const Case c : {Case{"", 0, 22050, 1}, Case{"--track 3", 1, 44100, 2},
                       Case{"--track 0 --threads 2", 0, 22050, 1}}) {
    SCOPED_TRACE(c.args);
    const fs::path out = dir_ / "out.wav";
    ASSERT_EQ(Exec("--wav " + out.string() + " " + c.args).exitCode, 0)
        << ReadFile(dir_ / "stderr");
    ExpectTrack(out, c.fileTrack, c.rate, c.channels);
  }
}

TEST_F(ZelkdecWav, EveryTrackIntoTheFolderBesideThePictures) {
  // The folder is made as it is needed.
  const fs::path folder = dir_ / "sound" / "tracks";
  ASSERT_EQ(Exec("--wav-dir " + folder.string() + " --frame-md5").exitCode, 0)
      << ReadFile(dir_ / "stderr");
  ExpectTrack(folder / "track0.wav", 0, 22050, 1);
  ExpectTrack(folder / "track3.wav", 1, 44100, 2);
  // The pictures still come out: one line per frame.
  const std::string md5 = ReadFile(dir_ / "stdout");
  EXPECT_EQ(std::count(md5.begin(), md5.end(), '\n'), 60);
}

TEST_F(ZelkdecWav, RefusesWhatItCannotWrite) {
  struct Case {
    std::string args, message;
    int exitCode;
  };
  const std::string out = (dir_ / "x.wav").string();
  const std::string missing = (dir_ / "no" / "x.wav").string();
  for (const Case& c :
       {Case{"--wav " + out + " --track 9", "the movie has no track 9; its tracks are 0, 3", 1},
        Case{"--track 3", "--track needs --wav", 2},
        Case{"--track x --wav " + out, "--track needs a track id", 2},
        Case{"--wav " + out + " --wav-dir " + dir_.string(), "exclude each other", 2},
        Case{"--wav " + missing, "zelkdec: " + missing + ": No such file or directory\n", 1}}) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(Exec(c.args).exitCode, c.exitCode);
    EXPECT_NE(ReadFile(dir_ / "stderr").find(c.message), std::string::npos)
        << ReadFile(dir_ / "stderr");
  }
}

}  // namespace
}  // namespace zelk

namespace zelk {
namespace {

// On standard output the header cannot be rewritten at the end: its sizes say "unknown length".
TEST_F(ZelkdecWav, AStreamedWavHasTheSoundAndAnOpenLength) {
  const fs::path out = dir_ / "file.wav";
  ASSERT_EQ(Exec("--wav " + out.string()).exitCode, 0) << ReadFile(dir_ / "stderr");
  const ToolRun streamed = Exec("--wav -");
  ASSERT_EQ(streamed.exitCode, 0) << streamed.err;
  const std::string file = ReadFile(out);
  ASSERT_EQ(streamed.out.size(), file.size());
  EXPECT_EQ(streamed.out.substr(44), file.substr(44));
  EXPECT_EQ(streamed.out.substr(4, 4), std::string(4, '\xff'));
  EXPECT_EQ(streamed.out.substr(40, 4), std::string(4, '\xff'));
  EXPECT_EQ(streamed.out.substr(8, 32), file.substr(8, 32));
}

// A movie cut short: the run stops at the first frame it cannot read, and the WAV is a complete
// file of the sound decoded up to there (the start of the track's sound), not a zeroed header.
TEST_F(ZelkdecWav, ACutMovieLeavesACompleteWavOfWhatWasDecoded) {
  std::vector<uint8_t> cut = movie_->bytes;
  cut.resize(cut.size() * 6 / 10);
  const std::string path = Write("cut.zlk", cut);
  const fs::path out = dir_ / "cut.wav";
  const ToolRun run = ToolFixture::Exec(path + " --wav " + out.string());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(path + ": read error in frame "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("the outputs hold the "), std::string::npos) << run.err;
  const Wav w = ReadWav(out);
  EXPECT_EQ(fs::file_size(out), 44 + 2 * w.samples.size());
  ASSERT_LT(w.samples.size(), movie_->pcm[0].size());
  EXPECT_TRUE(std::equal(w.samples.begin(), w.samples.end(), movie_->pcm[0].begin()));
}

}  // namespace
}  // namespace zelk
