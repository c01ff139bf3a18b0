// The double-buffered picture store that the video decoder writes and the conversion reads.
#pragma once
#include <cstdint>

struct PopAllocList;

namespace zelk {

struct PlaneBuffer {
  uint32_t allocate;  // 1 when the plane is wanted
  uint8_t* pixels;
  uint32_t pitch;
};

enum PlaneIndex : uint32_t {
  kPlaneLuma = 0,
  kPlaneChroma1 = 1,
  kPlaneChroma2 = 2,
  kPlaneAlpha = 3
};

// Luma, chroma 1 (V), chroma 2 (U), alpha.
struct PlaneSet {
  PlaneBuffer planes[4];
};

struct FrameBuffers {
  uint32_t bufferCount;  // 2; 1 for a one-frame movie
  uint32_t lumaWidth;
  uint32_t lumaHeight;
  uint32_t chromaWidth;
  uint32_t chromaHeight;
  uint32_t current;  // the set holding the most recently finished picture
  PlaneSet sets[2];
};

enum BundleIndex : uint32_t {
  kBundleBlockTypes,
  kBundleSubBlockTypes,
  kBundleColours,
  kBundlePatterns,
  kBundleXOffsets,
  kBundleYOffsets,
  kBundleDcIntra,
  kBundleDcInter,
  kBundleRuns,
  kBundleCount
};

// Byte sizes of the nine bundle value buffers of one movie.
struct BundleSizes {
  uint32_t bytes[kBundleCount];
};

// From the displayed width of the movie.
BundleSizes ComputeBundleSizes(uint32_t displayedWidth);

// Fills the descriptor's geometry and allocate flags for the stored picture size.
void DescribeFrameBuffers(FrameBuffers* fb, uint32_t fileWidth, uint32_t fileHeight,
                          uint32_t frameCount, bool withAlpha);

// Allocates the descriptor and every wanted plane as one combined block, adding its size to
// *memoryUsed. Returns the block (free with NuvFree) and stores the descriptor in *out; null when
// out of memory.
void* AllocateFrameBuffers(FrameBuffers** out, uint32_t fileWidth, uint32_t fileHeight,
                           uint32_t frameCount, bool withAlpha, uint32_t* memoryUsed);

}  // namespace zelk
