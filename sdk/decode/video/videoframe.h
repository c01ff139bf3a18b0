// Decoding the video part of one frame packet into the next picture of the frame-buffer set.
#pragma once
#include <cstdint>

#include "sdk/decode/video/decodeflags.h"
#include "sdk/decode/video/framebuffers.h"

namespace zelk {

// What ZelkDecodeVideoFrame returns when its thread's buffers could not grow: nothing was decoded.
inline constexpr uint32_t kVideoOutOfMemory = 0xFFFFFFFFu;

// Decodes the planes that decodeFlags ask for from sets[current] into the other set (into
// sets[current] itself for a one-frame movie), marking changed 16x16 areas in changeMap (may be
// null; rows of mapRowStride bytes). videoStart and videoEnd bound the packet's video data; no
// byte outside them is read. Returns the changed share of the picture in percent, or
// kVideoOutOfMemory. Allocates nothing after a thread's first call (at the widest picture).
uint32_t ZelkDecodeVideoFrame(const BundleSizes& sizes, const FrameBuffers& frameBuffers,
                              uint8_t* changeMap, uint32_t mapRowStride, const uint8_t* videoStart,
                              const uint8_t* videoEnd, uint32_t decodeFlags, uint32_t movieFlags);

}  // namespace zelk
