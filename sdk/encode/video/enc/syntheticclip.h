// A moving synthetic picture made by our own code, for tests and benchmarks: a drifting colour
// gradient, a textured square moving across it, sharp-edged bars and a little noise.
#pragma once
#include <cstdint>
#include <vector>

#include "sdk/encode/video/enc/frameencoder.h"

namespace zelk::enc {

class SyntheticClip {
 public:
  SyntheticClip(uint32_t width, uint32_t height);
  // Draws frame `index` (a cut to a different scene every `sceneLength` frames, 0 = never).
  void Draw(uint32_t index, uint32_t sceneLength = 0);
  SourcePicture Picture() const;

  uint32_t width, height;
  std::vector<uint8_t> y, u, v, a;
};

}  // namespace zelk::enc
