// Decoding one plane of one frame: the walk over its 8x8 blocks.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sdk/decode/video/decodeflags.h"
#include "sdk/decode/video/framebuffers.h"

namespace zelk {

// Where a plane's bits are. Offsets count from `bytes`, the start of the frame's video data; reads
// at or past `size` give zero bits.
struct PlaneData {
  const uint8_t* bytes;
  size_t size;
  size_t start;  // the plane's first word
  size_t end;    // bound for the word position (the end of the frame's video data plus 4)
};

// Where a plane's changes are marked. With no map, `bytes` is one scratch byte and stride and step
// are 0.
struct ChangeMarks {
  uint8_t* bytes;
  uint32_t rowStride;  // bytes from one map row to the next
  uint32_t step;       // map column index step per 8 pixels: 1 luma and alpha, 2 chroma
};

// Decodes the plane from `previous` into `destination` (both `pitch` bytes per row; they may be
// the same buffer). width and height are multiples of 8; bundleBuffers are the nine value
// buffers, 16-byte aligned, holding at least the sizes ComputeBundleSizes gives for the width.
// Stores the number of skip blocks that left an unmarked area unchanged in *unchanged and returns
// the word position (offset) after the plane.
size_t ZelkDecodePlane(const PlaneData& data, const uint8_t* previous, uint8_t* destination,
                       uint32_t width, uint32_t height, uint32_t pitch, const ChangeMarks& marks,
                       uint8_t* const bundleBuffers[kBundleCount], uint32_t decodeFlags,
                       uint32_t* unchanged);

}  // namespace zelk
