// Putting the planes of one frame together into the video part of a frame packet.
#pragma once
#include <cstdint>
#include <vector>

#include "sdk/encode/bitwriter.h"

namespace zelk::enc {

struct VideoPlanes {
  const VideoBitWriter* alpha = nullptr;  // only for movies whose frames carry alpha
  const VideoBitWriter* luma = nullptr;
  const VideoBitWriter* chroma1 = nullptr;
  const VideoBitWriter* chroma2 = nullptr;
};

// The alpha plane behind its length word, then luma behind its length word (none in the old
// layout), then the two chroma planes, each padded to whole words.
std::vector<uint8_t> AssembleVideoPart(const VideoPlanes& planes, bool oldLayout);

}  // namespace zelk::enc
