// The frame encoder's reconstruction is what the library decodes from its output, frame after
// frame, for every preset and layout; deciding the blocks on several threads gives the same bytes.
#include "sdk/encode/video/enc/frameencoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/encode/video/enc/syntheticclip.h"
#include "tests/encode/decoder_rig.h"

namespace zelk::test {
namespace {

// Encodes a short synthetic clip and checks, frame by frame, that the decoder's planes equal the
// encoder's own reconstruction. Each case drives two encoders over the same pictures, one with
// default threading and one with four threads, and requires identical bytes from both. Those bytes
// then go to a DecoderRig, which keeps its pictures from frame to frame. Frames must therefore be
// encoded and decoded in order, and each comparison made before the next decode switches the
// current picture.
struct RoundTripCase {
  const char* name;
  enc::Preset preset;
  char version;
  bool alpha, grey;
  uint32_t width, height;
  double lambda;
};

class ReconstructionTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(ReconstructionTest, DecoderSeesTheEncodersPictures) {
  const RoundTripCase& c = GetParam();
  enc::VideoFormat format;
  format.width = c.width;
  format.height = c.height;
  format.alpha = c.alpha;
  format.grey = c.grey;
  format.version = c.version;
  constexpr uint32_t kFrames = 8;
  enc::FrameEncoder encoder(format);
  DecoderRig decoder(format, kFrames);
  enc::SyntheticClip clip(c.width, c.height);
  enc::FrameSettings settings;
  settings.preset = c.preset;
  settings.lambda = c.lambda;
  enc::FrameEncoder threaded(format);
  // Copied after preset and lambda are set, so the thread count is the only difference between the
  // two runs.
  enc::FrameSettings threadedSettings = settings;
  threadedSettings.threads = 4;
  for (uint32_t i = 0; i < kFrames; ++i) {
    clip.Draw(i, 5);  // a cut at frame 5
    // The short circuit keeps IsSceneCut from being asked before the encoder has coded a frame.
    // The answer is taken once and given to both encoders, so a byte mismatch cannot come from
    // differing key decisions.
    const bool key = i == 0 || encoder.IsSceneCut(clip.Picture());
    const std::vector<uint8_t> bytes = encoder.Encode(clip.Picture(), key, settings);
    // With equal bytes, a single decode serves for both encoders. The assertion ends the case at
    // the first differing frame, since later ones build on it.
    ASSERT_EQ(threaded.Encode(clip.Picture(), key, threadedSettings), bytes) << "frame " << i;
    decoder.Decode(bytes);
    ASSERT_TRUE(encoder.ReconstructionMatches()) << "frame " << i;
    ASSERT_TRUE(decoder.Matches(encoder, kPlaneLuma)) << "frame " << i;
    // For grey formats the rig passes kDecodeSkipChroma, so there are no decoded chroma planes to
    // compare.
    if (!c.grey) {
      ASSERT_TRUE(decoder.Matches(encoder, kPlaneChroma1)) << "frame " << i;
      ASSERT_TRUE(decoder.Matches(encoder, kPlaneChroma2)) << "frame " << i;
    }
    if (c.alpha) {
      ASSERT_TRUE(decoder.Matches(encoder, kPlaneAlpha)) << "frame " << i;
    }
  }
}

using enc::Preset;
// Several sizes are not multiples of 8 or 16, so partial blocks at the right and bottom edges are
// covered: for width 57 the rig computes its bundle sizes from 64, and for the 1x1 picture from
// 16. Versions other than 'i' make the rig decode with kDecodeOldLayout. Lambda runs from 1 to
// 400.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ReconstructionTest,
    ::testing::Values(RoundTripCase{"fast_i", Preset::kFast, 'i', false, false, 72, 48, 16},
                      RoundTripCase{"medium_i_alpha", Preset::kMedium, 'i', true, false, 70, 45, 4},
                      RoundTripCase{"slow_i", Preset::kSlow, 'i', false, false, 64, 40, 64},
                      RoundTripCase{"medium_h", Preset::kMedium, 'h', false, false, 57, 33, 8},
                      RoundTripCase{"fast_g_alpha", Preset::kFast, 'g', true, false, 40, 24, 2},
                      RoundTripCase{"slow_f", Preset::kSlow, 'f', false, false, 33, 17, 1},
                      RoundTripCase{"medium_grey", Preset::kMedium, 'i', false, true, 48, 32, 16},
                      RoundTripCase{"fast_lossy", Preset::kFast, 'i', false, false, 96, 64, 400},
                      RoundTripCase{"slow_one_pixel", Preset::kSlow, 'h', true, false, 1, 1, 16},
                      RoundTripCase{"fast_narrow", Preset::kFast, 'i', false, false, 9, 70, 8},
                      RoundTripCase{"medium_rows", Preset::kMedium, 'i', false, false, 176, 144,
                                    8}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelk::test
