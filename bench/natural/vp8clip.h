// The VP8 yardstick of the natural-content benchmark: a clip encoded with libvpx at a fixed
// quantiser, kept as frames in memory (and in an IVF file, so that later runs skip the encode),
// and decoded with libvpx's decoder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct Vp8Clip {
  std::vector<std::vector<uint8_t>> frames;
  uint32_t width = 0, height = 0;
  int quantiser = -1;
  double psnrY = 0;
};

// Encodes the Y4M clip with the quantiser (0..63), in eight token partitions so that the decoder
// can use several threads, and measures the Y-PSNR of the decoded pictures against the source.
// frames: at most that many pictures (0: all).
bool EncodeVp8(const std::string& y4mPath, int quantiser, Vp8Clip* out, uint32_t frames = 0);

// The quantiser whose Y-PSNR is closest to `targetPsnr` (bisection), using and filling the IVF
// cache `ivfPath` (its header's unused word holds the quantiser, the PSNR sits in a side file).
bool MatchVp8(const std::string& y4mPath, double targetPsnr, const std::string& ivfPath,
              Vp8Clip* out);

// Decodes every frame with `threads` decoder threads, taking each picture out as a player would
// (no copy); returns the seconds taken, or a negative number when the decoder fails.
double DecodeVp8(const Vp8Clip& clip, uint32_t threads);

}  // namespace bench
