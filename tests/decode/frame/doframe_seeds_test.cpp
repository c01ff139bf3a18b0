// Writes the fuzz targets' seed corpus when ZELK_FUZZ_SEEDS names a folder: small picture movies
// of every version, with alpha, grey, sound tracks that decode and raw blocks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "decode/audio/audio_fixture.h"
#include "decode/frame/doframe_movies.h"

namespace zelk {
namespace {

// A track part of one block that decodes to a constant, for the tracks' decoder.
std::vector<uint8_t> SoundPart(int16_t value) {
  static const audiotest::TestDecoder decoder = audiotest::MakeDecoder(test::kTrackRate, 1, 0);
  return audiotest::MakePacket(
      1024, [&](AudioBitWriter& w) { audiotest::PutDcBlock(w, *decoder.decoder, {float(value)}); });
}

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
      r.width = 16 + 8 * variant + (variant & 1);
      r.height = 16 + 4 * variant;
      r.frames = 3 + variant;
      r.alpha = variant & 1;
      r.grey = variant == 2;
      r.tracks = uint32_t(variant);
      r.rawEvery = variant ? 3 : 0;
      for (uint32_t t = 0; t < r.tracks; ++t) r.trackParts.push_back(SoundPart(int16_t(300 * t)));
      write(r);
    }
    // The smallest picture and the largest seed, both with sound.
    for (const uint32_t side : {1u, 64u}) {
      test::PictureMovieRecipe r;
      r.version = version;
      r.width = side;
      r.height = side == 1 ? 1 : 48;
      r.frames = 4;
      r.alpha = side == 64;
      r.tracks = 1;
      r.trackParts.push_back(SoundPart(500));
      write(r);
    }
  }
}

}  // namespace
}  // namespace zelk
