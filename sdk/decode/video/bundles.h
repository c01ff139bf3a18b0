// The nine value streams of a plane: their trees, capacities and the per-row chunk refill.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sdk/decode/video/bitreader.h"
#include "sdk/decode/video/codetree.h"
#include "sdk/decode/video/framebuffers.h"

namespace zelk {

// Positions are element indices into the buffer. Holding values: cur < end; consumed: cur == end
// (a chunk is read at the next row start); exhausted: cur = restart, end = 0, never refilled.
struct Bundle {
  uint8_t* base;
  uint32_t cur;
  uint32_t end;
  uint32_t countBits;
  uint32_t maxCount;
  uint32_t restart;  // the element at byte 4: where used-up bundles hand values out from
};

struct ColourContext {
  CodeTree trees[16];  // by the high nibble of the previous colour
  uint32_t previousHigh;
};

struct PlaneBundles {
  Bundle bundles[kBundleCount];
  CodeTree trees[kBundleCount];  // the two DC bundles have none
  ColourContext colour;
};

// Count field widths and largest chunk counts of a plane `width` pixels wide.
struct BundleLimits {
  uint32_t countBits[kBundleCount];
  uint32_t maxCount[kBundleCount];
};
BundleLimits ComputeBundleLimits(uint32_t width);

// Buffers hold 8-bit elements, the DC bundles 16-bit ones; they must be 2-byte aligned.
void StartBundles(PlaneBundles* pb, uint8_t* const buffers[kBundleCount], uint32_t width);

// Once before the plane's first row.
void ReadPlaneTrees(VideoBitReader* r, PlaneBundles* pb);

// At the start of each row of blocks. dataEnd bounds the word position for the symbol and DC group
// reads; oldLayout selects the sign-magnitude colours.
void RefillBundles(VideoBitReader* r, PlaneBundles* pb, size_t dataEnd, bool oldLayout);

}  // namespace zelk
