/*
 * Builds a small movie in memory by feeding zero-filled audio and video parts of chosen sizes
 * through ContainerWriter, frame by frame, and returns the finished bytes.
 */
#include "example.h"

#include "sdk/decode/zelkformat.h"
#include "sdk/encode/containerwriter.h"

namespace zelkenc {
namespace {

constexpr uint32_t kFrameRate = 25;
constexpr uint32_t kFrames = 2 * kFrameRate;
constexpr uint32_t kSampleRate = 22050;
// 22050 / 25 = 882 samples, times 2 bytes = 1764.
constexpr uint32_t kPcmBytesPerFrame = kSampleRate / kFrameRate * 2;  // mono, 16 bits

std::vector<uint8_t> AudioPlaceholder() {
  std::vector<uint8_t> part(4 + 400, 0);
  // Low byte first: 1764 is stored as E4 06 00 00.
  for (int b = 0; b < 4; ++b) part[b] = uint8_t(kPcmBytesPerFrame >> (8 * b));
  return part;
}

}  // namespace

std::vector<uint8_t> BuildExampleMovie() {
  zelk::enc::MovieSpec layout;
  layout.width = 160;
  layout.height = 120;
  layout.frameRate = kFrameRate;
  // A second of decoded sound.
  layout.tracks = {{kSampleRate * 2, kSampleRate | zelk::kTrackVariant0 | zelk::kTrack16Bit, 0}};
  zelk::enc::ContainerWriter writer(layout);
  for (uint32_t i = 0; i < kFrames; ++i) {
    zelk::enc::FrameSpec frame;
    frame.key = i % kFrameRate == 0;
    // Key frames, here 0 and 25, get 6000 bytes; the others grow with i, from 1240 at frame 1 to
    // 3160 at frame 49.
    const size_t luma = frame.key ? 6000 : 1200 + 40 * i;
    frame.audio = {AudioPlaceholder()};
    frame.video = zelk::enc::BuildVideoPart({}, std::vector<uint8_t>(luma),
                                            std::vector<uint8_t>(luma / 2), false, layout.version);
    writer.AddFrame(frame);
  }
  return writer.Finish();
}

}  // namespace zelkenc
