// The Theora yardstick of the rate-distortion measurement: a clip encoded with libtheora's
// encoder at a fixed quality and its slowest, best search, decoded with libtheora's decoder.
#pragma once
#include <cstdint>
#include <string>

namespace bench {

struct RdPoint {
  int setting = 0;     // the codec's own quality or quantiser
  uint64_t bytes = 0;  // the coded pictures (headers left out)
  double psnrY = 0;    // over every luma sample of the clip
  double seconds = 0;  // encode time
};

// Encodes the first `frames` pictures of the Y4M clip at `quality` (0..63) with a key frame
// every `keyInterval` pictures, decodes them and measures them against the source.
bool EncodeTheora(const std::string& y4mPath, uint32_t frames, int quality, uint32_t keyInterval,
                  RdPoint* out);

}  // namespace bench
