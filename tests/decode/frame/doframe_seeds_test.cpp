// Writes the fuzz targets' seed corpus when ZELK_FUZZ_SEEDS names a folder: small picture movies
// of every version, with alpha, grey, sound tracks that decode and raw blocks, and the encoder's
// inputs: YUV4MPEG2 streams and WAV files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "decode/audio/audio_fixture.h"
#include "decode/frame/doframe_movies.h"
#include "sdk/encode/media/wavwriter.h"

namespace zelk {
namespace {

// A track part of one block that decodes to a constant, for the tracks' decoder.
std::vector<uint8_t> SoundPart(int16_t value) {
  // The decoder is built on the first call and reused by later ones; its rate matches the
  // kTrackRate that MakePictureMovie gives every track.
  static const audiotest::TestDecoder decoder = audiotest::MakeDecoder(test::kTrackRate, 1, 0);
  return audiotest::MakePacket(
      1024, [&](AudioBitWriter& w) { audiotest::PutDcBlock(w, *decoder.decoder, {float(value)}); });
}

// Six movies per version, four variants and two sizes, numbered in one run from movie-0 to
// movie-23. Without the variable the test skips before it touches the disk.
TEST(DoFrameSeeds, WriteTheFuzzCorpus) {
  const char* folder = std::getenv("ZELK_FUZZ_SEEDS");
  if (!folder || !*folder) GTEST_SKIP() << "ZELK_FUZZ_SEEDS not set";
  std::filesystem::create_directories(folder);
  int n = 0;
  const auto write = [&](const test::PictureMovieRecipe& r) {
    const std::vector<uint8_t> bytes = test::MakePictureMovie(r);
    const std::string path = std::string(folder) + "/movie-" + std::to_string(n++) + ".zlk";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  };
  for (const char version : {'f', 'g', 'h', 'i'}) {
    for (int variant = 0; variant < 4; ++variant) {
      test::PictureMovieRecipe r;
      r.version = version;
      // Widths 16, 25, 32 and 41 with heights 16, 20, 24 and 28: variants 1 and 3 need rounding up
      // both for the halved chroma (25 gives 13) and for whole 8-pixel blocks.
      r.width = 16 + 8 * variant + (variant & 1);
      r.height = 16 + 4 * variant;
      r.frames = 3 + variant;
      r.alpha = variant & 1;
      r.grey = variant == 2;
      r.tracks = uint32_t(variant);
      r.rawEvery = variant ? 3 : 0;
      // One part per track, repeated in every frame; a track left without one would get
      // PictureFrame's filler bytes instead of sound.
      for (uint32_t t = 0; t < r.tracks; ++t) r.trackParts.push_back(SoundPart(int16_t(300 * t)));
      write(r);
    }
    // The smallest picture and the largest seed, both with sound.
    for (const uint32_t side : {1u, 64u}) {
      test::PictureMovieRecipe r;
      r.version = version;
      r.width = side;
      // Gives 1 x 1 and 64 x 48; only the larger one carries alpha.
      r.height = side == 1 ? 1 : 48;
      r.frames = 4;
      r.alpha = side == 64;
      r.tracks = 1;
      r.trackParts.push_back(SoundPart(500));
      write(r);
    }
  }
}

TEST(DoFrameSeeds, WriteTheEncoderInputSeeds) {
  const char* folder = std::getenv("ZELK_FUZZ_SEEDS");
  if (!folder || !*folder) GTEST_SKIP() << "ZELK_FUZZ_SEEDS not set";
  std::filesystem::create_directories(folder);
  const auto save = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(std::string(folder) + "/" + name, std::ios::binary) << bytes;
  };
  // The tags follow the height directly in the header line, so each string starts with its own
  // space.
  struct Pictures {
    uint32_t width, height, frames;
    const char* tags;
  } pictures[] = {{1, 1, 2, " F25:1 C420jpeg"},
                  {3, 2, 2, " F30000:1001 Ip A1:1"},
                  {16, 8, 3, " F25:1 C420mpeg2 XYSCSS=420JPEG"}};
  // Shared by both loops: the files are pictures-0 to pictures-2, then sound-3 to sound-5.
  int n = 0;
  for (const Pictures& p : pictures) {
    std::ostringstream y4m;
    y4m << "YUV4MPEG2 W" << p.width << " H" << p.height << p.tags << "\n";
    // Full-size luma plus two chroma planes halved with rounding up: 3 x 2 takes 6 + 2 * 2 * 1 =
    // 10 bytes.
    const size_t bytes =
        size_t(p.width) * p.height + 2 * size_t((p.width + 1) / 2) * ((p.height + 1) / 2);
    for (uint32_t k = 0; k < p.frames; ++k) y4m << "FRAME\n" << std::string(bytes, char(16 + k));
    save("pictures-" + std::to_string(n++) + ".y4m", y4m.str());
  }
  for (const enc::WavFormat format :
       {enc::WavFormat{22050, 1, 8}, enc::WavFormat{44100, 2, 16}, enc::WavFormat{8000, 1, 16}}) {
    std::ostringstream wav;
    enc::WavWriter writer(wav, format, 100);
    std::vector<int16_t> samples(100 * format.channels);
    // A steep ramp: mono stops at 99 * 301 = 29799, while the 200 stereo samples pass 32767 at i =
    // 109 and wrap to negative values.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(i * 301);
    writer.Write(samples);
    writer.Finish();
    save("sound-" + std::to_string(n++) + ".wav", wav.str());
  }
}

}  // namespace
}  // namespace zelk
