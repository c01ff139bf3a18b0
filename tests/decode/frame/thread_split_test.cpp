// Movies made by the real encoder (motion, residue, transform and picture blocks, key and
// predicted frames) show the same pictures whether a frame decodes on one thread or with its
// luma and chroma on two.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "decode/frame/doframe_fixture.h"
#include "sdk/encode/containerwriter.h"
#include "sdk/encode/video/enc/frameencoder.h"
#include "sdk/encode/video/enc/ratecontrol.h"
#include "sdk/encode/video/enc/syntheticclip.h"

namespace zelk::test {
namespace {

std::vector<uint8_t> EncodedMovie(char version, bool alpha, int quality, uint32_t frames) {
  enc::VideoFormat format;
  format.width = 176;
  format.height = 144;
  format.version = version;
  format.alpha = alpha;
  enc::FrameEncoder encoder(format);
  enc::FrameSettings settings;
  settings.lambda = enc::LambdaForQuality(quality);
  enc::MovieSpec layout;
  layout.version = version;
  layout.width = format.width;
  layout.height = format.height;
  layout.flags = alpha ? kMovieAlphaFlag : 0;
  enc::ContainerWriter writer(layout);
  enc::SyntheticClip clip(format.width, format.height);
  for (uint32_t k = 0; k < frames; ++k) {
    clip.Draw(k, 5);  // a scene cut after five frames
    enc::FrameSpec frame;
    frame.key = k == 0;
    frame.video = encoder.Encode(clip.Picture(), frame.key, settings);
    writer.AddFrame(frame);
  }
  return writer.Finish();
}

TEST(ThreadSplit, EncodedMoviesShowTheSamePicturesOnOneAndTwoThreads) {
  StartDecodeThreads();
  const struct {
    char version;
    bool alpha;
    int quality;
  } cases[] = {{'i', false, 30}, {'i', true, 85}, {'h', false, 60}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << " alpha " << c.alpha << " q " << c.quality);
    const std::vector<uint8_t> bytes = EncodedMovie(c.version, c.alpha, c.quality, 9);
    std::vector<uint64_t> digests[2];
    for (uint32_t second : {0u, 1u}) {
      HZELK h = ZelkOpenMovie(bytes.data(), ZELK_OPEN_FROM_MEMORY | ZELK_OPEN_ALPHA);
      ASSERT_NE(h, nullptr) << ZelkGetError();
      digests[second] = PlayDigests(h, 0, second);
      ZelkCloseMovie(h);
    }
    EXPECT_EQ(digests[0], digests[1]);
    // The pictures move: a digest that never changes would prove nothing.
    EXPECT_NE(digests[0].front(), digests[0].back());
  }
}

}  // namespace
}  // namespace zelk::test
