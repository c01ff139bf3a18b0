// Turning a frame's change map (one byte per 16x16 block, nonzero = changed) into a few
// rectangles that cover every changed block, so that the player copies only those.
#pragma once
#include <cstdint>

#include "zelk/zelk.h"

struct ZelkMovie;

namespace zelk {

inline constexpr int32_t kDirtyRectLimit = 8;
inline constexpr int32_t kBlockSize = 16;

// A frame's change map: rows of `stride` bytes, one byte per block.
struct ChangeMapView {
  const uint8_t* map;
  uint32_t stride;
};

// The bounding box of the changed blocks inside `in` (block-aligned) into *out; 0 and *out
// untouched when no block inside `in` changed.
int ShrinkToChanges(const ZelkRect& in, ZelkRect* out, ChangeMapView map);

// The best split of the shrunk rectangle r into two shrunk halves (*first, *second) and the area
// it saves; 0 when r is under 32 pixels both ways or no split saves anything.
int64_t TrySplit(const ZelkRect& r, ZelkRect* first, ZelkRect* second, ChangeMapView map);

// Covers the changed blocks of a decoded picture of width x height with at most eight
// rectangles in decoded coordinates, in no particular order; one bounding box when `single`.
// Returns the count, 0 when no block changed.
int32_t CoverChanges(ChangeMapView map, uint32_t width, uint32_t height, bool single,
                     ZelkRect* rects);

// Writes count rectangles sorted top to bottom, then left to right, scaled by the conversion's
// scaling mode and clipped to the displayed displayWidth x displayHeight, into out.
void PlaceRects(const ZelkRect* rects, int32_t count, uint32_t scalingMode, uint32_t displayWidth,
                uint32_t displayHeight, ZelkRect* out);

// Allocates the movie's change map into changeMapA and changeMapB (the decoder fills it from the
// next frame on) and marks every block as changed meanwhile. False when out of memory; the map
// then stays absent.
bool StartChangeTracking(ZelkMovie* movie);

}  // namespace zelk
