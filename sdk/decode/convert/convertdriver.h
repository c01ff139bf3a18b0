// The two conversion drivers: every pixel of the rectangle, or only the blocks that the change
// map marks. Both run the kernel that SelectKernel installed.
#pragma once
#include <cstdint>

#include "sdk/decode/convert/convertstate.h"
#include "sdk/decode/video/framebuffers.h"

namespace zelk {

// One conversion's picture, rectangle and destination. The rectangle starts at the picture's
// top-left corner and is already clamped to it.
struct ConvertJob {
  const PlaneSet* planes;
  uint32_t width;
  uint32_t height;
  uint32_t flags;
  uint8_t* dest;      // the picture's top line
  int32_t destPitch;  // negative for a bottom-up buffer
  uint32_t destHeight;
  uint8_t* bufferLow;  // the lowest address of the caller's buffer
};

void ConvertFull(ConvertState& s, const ConvertJob& job);
// map: one byte per 16x16 block, blockStride bytes per block row; nonzero = convert.
void ConvertChanged(ConvertState& s, const ConvertJob& job, const uint8_t* map,
                    uint32_t blockStride);

}  // namespace zelk
